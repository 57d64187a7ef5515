#pragma once

#include <functional>
#include <string>

/// Shows a text to the user in a modal message and returns once the user has
/// dismissed it.
using MessagePresenter = std::function<void(const std::string& text)>;

/// Shows `text` through the installed presenter. Without one, the text goes
/// to standard output as one line.
void ShowMessage(const std::string& text);

/// Installs `presenter` for ShowMessage (an empty one restores the default)
/// and returns the one it replaces.
MessagePresenter SetMessagePresenter(MessagePresenter presenter);

/// Tells the user of something that happened on the way to a command's
/// outcome (an interrupted copy undone, say) through the installed notice
/// presenter; without one, as ShowMessage shows it.
void ShowNotice(const std::string& text);

/// Installs `presenter` for ShowNotice (an empty one restores the default)
/// and returns the one it replaces.
MessagePresenter SetNoticePresenter(MessagePresenter presenter);
