#pragma once

#include <cstdint>
#include <optional>
#include <string>

// The texts of the index commands' outcomes, shown with ShowMessage.

inline constexpr const char* DoneText = "Усё!";
inline constexpr const char* SourceEmptyText = "Исходный блок пуст!";
inline constexpr const char* NewInUseText = "Новый блок используется!";

/// Refusals of a range copy: the ranges overlap; a source block of the
/// range is empty; a new block of the range is in use (numbers in decimal).
inline constexpr const char* RangesOverlapText = "Исходный и новый диапазоны пересекаются!";
std::string SourceBlockEmptyText(std::int64_t number);
std::string NewBlockInUseText(std::int64_t number);
/// How many copies and blocks a change makes: "27 copies, 31 blocks".
std::string CopiesAndBlocksText(std::int64_t copies, std::int64_t blocks);
/// What follows a plan's refusal of a new block that an earlier line of the
/// plan fills: "(его заполняет строка 2)".
std::string FilledByLineText(std::size_t line);

/// Which of the command's numbers a refusal speaks of.
enum class NumberRole { Source, New };

/// The refusal of a number whose block is not wholly inside a file of
/// `fileSize` bytes: it names the valid numbers, or says that the file holds
/// no whole block.
std::string OutsideFileText(NumberRole role, std::int64_t fileSize);

/// The same for a number that status, map or free is given, which it names.
std::string NumberOutsideText(std::int64_t number, std::int64_t fileSize);

/// The refusal of a range of `count` blocks that starts inside a file of
/// `fileSize` bytes and runs past its end: it names the range and the last
/// number such a range may start at.
std::string RangePastTheEndText(NumberRole role, std::int64_t first, std::int64_t count, std::int64_t fileSize);

/// The notice that an interrupted copy onto the blocks from `first` to
/// `last` was undone.
std::string CopyUndoneText(std::int64_t first, std::int64_t last);

/// The notice that an interrupted plan of `copies` copies was undone.
std::string PlanUndoneText(std::int64_t copies);

/// The notice that an undoing cut off was finished: of the copy onto the
/// blocks from `first` to `last`, or of a plan of `copies` copies.
std::string UndoFinishedText(std::int64_t first, std::int64_t last, std::int64_t copies);

/// The record of an interrupted copy onto the blocks from `first` to
/// `last`, or of a plan of `copies` copies, or of their undoing: the
/// subject of ForeignFileText.
std::string InterruptedWorkText(std::int64_t first, std::int64_t last, std::int64_t copies, bool undoing);

/// Why a file is not the one a record was made in: its size, or a block
/// that holds neither what it held before the change nor what it wrote.
std::string FileSizeDiffersText(std::int64_t size, std::int64_t recorded);
std::string BlockDiffersText(std::int64_t number);

/// The notice that the record `work` (InterruptedWorkText) was not played
/// back into `file`, another file than its own (`why`), and was set aside
/// in the file `aside`.
std::string ForeignFileText(const std::string& work, const std::string& file, const std::string& why,
                            const std::string& aside);

/// The refusal to take back a change whose record cannot be read: made at
/// `when` (local time), when its head still tells.
std::string UnreadableChangeText(const std::optional<std::string>& when);

/// Nothing is recorded that could be taken back.
inline constexpr const char* NothingToUndoText = "Отменять нечего: ни одного копирования не записано.";

/// The refusal to take a change back: its new block `number` no longer
/// holds what the change wrote.
std::string UndoRefusedText(std::int64_t number);

/// The refusal to take back a change agreed to: another is the newest now.
inline constexpr const char* NewestChangedText =
    "Последнее копирование уже другое: его сделала другая программа. Ничего не изменено.";

/// The window's menu item that takes the newest change back. The access keys
/// of the window's three items (after "&") differ from each other and from
/// those of the system menu, where the items stand too.
inline constexpr const char* UndoMenuText = "&Отменить последнее копирование";

/// The question after a refusal to take a change back (`refusal`): whether
/// to drop it from the history, the file left as it is. `named` names the
/// change, a phrase a line (nothing where its record does not tell), a
/// plan when `plan`.
std::string ForgetQuestionText(const std::string& refusal, const std::string& named, bool plan);

/// What follows a change dropped from the history, a plan when `plan`.
std::string ForgottenText(bool plan);
