#pragma once

#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>

/// What a count dialog says: its title, its question and its two buttons.
struct CountDialogTexts {
    std::string title;
    std::string question;
    std::string accept;
    std::string cancel;
};

/// A dialog owned by `owner` that asks for a whole number from 1 to `most`
/// in a field with a spin control, 1 to begin with: the arrow keys and the
/// control's arrows step it, Enter accepts, Esc cancels. A number out of
/// range is not taken: the field is selected again. Returns the number, or
/// nothing when cancelled.
std::optional<std::int32_t> AskCount(HWND owner, const CountDialogTexts& texts, std::int32_t most);
