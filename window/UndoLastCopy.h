#pragma once

#include <string>

/// The window's menu item «Отменить последнее копирование», the same for
/// every toolkit: names the newest change the history records and asks
/// whether to take it back; on yes, takes it back and says «Усё!», or why
/// not. Nothing recorded is said at once, without the question. A change
/// that cannot be taken back (written over since, or its record damaged)
/// is said with the question whether to forget it (ForgetQuestion); on
/// yes, it is dropped from the history, the file left as it is, as
/// `brennvik-cli undo --forget` drops it, and ForgottenText says so.
/// Messages and the questions go through ShowMessage and AskYesNo.
/// @throws as UndoNewestChange
void UndoLastCopy();

struct RecordedChange;

/// The question whether to take `change` back, in the window's language,
/// from its parts, one phrase a line: a plan and its file's name, or a copy
/// or range and its blocks; where it was made; when.
std::string UndoQuestion(const RecordedChange& change);

/// The question whether to forget `change`, which cannot be taken back
/// (`refusal` says why), in the window's language: the refusal, then the
/// change named as UndoQuestion names it, where its record tells.
std::string ForgetQuestion(const RecordedChange& change, const std::string& refusal);

/// Whether the history records a change to take back, for the menu item's
/// being offered: false when there is no history, or an empty one. A look
/// that cannot be made says true, and the item says why when chosen.
bool UndoOffered();
