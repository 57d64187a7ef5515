#pragma once

#include <windows.h>

#include <optional>
#include <string>

/// The system's open-file dialog, owned by `owner`, for a plan file: it
/// starts in the working folder, lists plans (*.txt, *.plan) or every file,
/// and leaves the working folder as it was. Returns the path chosen, UTF-8,
/// or nothing when the user cancels.
std::optional<std::string> ChoosePlanFile(HWND owner);
