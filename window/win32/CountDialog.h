#pragma once

#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>

/// What a count dialog says: its title, its question and its two buttons;
/// the caption and the text of its refusal of a number above the most.
struct CountDialogTexts {
    std::string title;
    std::string question;
    std::string accept;
    std::string cancel;
    std::string refusalCaption;
    std::string tooMany;
};

/// A dialog owned by `owner` that asks for a whole number from 1 to `most`
/// in a field with a spin control, 1 to begin with: the arrow keys and the
/// control's arrows step it, Enter accepts, Esc cancels. A number above
/// `most` is refused with `texts.tooMany` in a message box owned by the
/// dialog, none or 0 with a beep; then the field is selected again.
/// Returns the number, or nothing when cancelled.
std::optional<std::int32_t> AskCount(HWND owner, const CountDialogTexts& texts, std::int32_t most);
