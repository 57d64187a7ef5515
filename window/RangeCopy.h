#pragma once

/// The window's menu item that copies a run of blocks: from the source
/// number on onto the new number on, as many as the user says, as one
/// change (CopyRange).
inline constexpr const char* RangeCopyMenuText = "&Копировать несколько блоков…";

/// The dialog that asks how many: its title, its question and its buttons.
inline constexpr const char* RangeCountTitle = "Копировать несколько блоков";
inline constexpr const char* RangeCountQuestion = "Сколько блоков копировать, начиная с этих номеров?";
inline constexpr const char* RangeCountAccept = "Копировать";
inline constexpr const char* RangeCountCancel = "Отмена";
