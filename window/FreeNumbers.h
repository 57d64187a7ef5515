#pragma once

#include "index/FreeBlocks.h"

#include <cstddef>
#include <string>

/// The window's menu item that shows where new blocks can go.
inline constexpr const char* FreeNumbersMenuText = "Свободные &номера…";

/// How many runs of empty blocks the message lists: a screenful.
inline constexpr std::size_t FreeRunsShown = 20;

/// What the message says of `found`: the runs from its number on, one a
/// line, "950–999 (50)", how many more follow, and the longest run of the
/// file.
std::string FreeNumbersText(const FreeRunsFound& found);

/// The window's menu item «Свободные номера…», the same for every toolkit:
/// shows the runs of empty blocks from the number in `newNumberText` on (the
/// new-number field), or from the first block when it holds no number inside
/// the file, with ShowMessage. A look: the file is held shared, never changed.
/// @throws as FreeRuns
void ShowFreeNumbers(const std::string& newNumberText);
