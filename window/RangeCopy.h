#pragma once

#include <cstdint>
#include <optional>
#include <string>

/// The window's menu item that copies a run of blocks: from the source
/// number on onto the new number on, as many as the user says, as one
/// change (CopyRange).
inline constexpr const char* RangeCopyMenuText = "&Копировать несколько блоков…";

/// The dialog that asks how many: its title and its buttons.
inline constexpr const char* RangeCountTitle = "Копировать несколько блоков";
inline constexpr const char* RangeCountAccept = "Копировать";
inline constexpr const char* RangeCountCancel = "Отмена";

/// The dialog's question, which names the most it takes: "Сколько блоков
/// копировать, начиная с этих номеров? От 1 до 624."
std::string RangeCountQuestionText(std::int32_t most);

/// The refusal of a count above `most`, and why that is the most: the end
/// of the file, or what one copy takes.
std::string TooManyBlocksText(std::int32_t most);

/// The most blocks a range copy from the source number on onto the new
/// number on can take in "Anim.idx" (MostBlocksThatFit), by a look at the
/// file, the same for every toolkit: nothing, once the copy's refusal is
/// shown with ShowMessage, when a number's block is not wholly inside the
/// file. The texts are converted as the copy converts them.
/// @throws EFOpenError, EConvertError, as OpenIndexFileForReading
std::optional<std::int32_t> RangeCountRoom(const std::string& sourceText, const std::string& newText);
