#pragma once

/// The window's menu item «Отменить последнее копирование», the same for
/// every toolkit: names the newest change the history records and asks
/// whether to take it back; on yes, takes it back and says «Усё!», or why
/// not. Nothing recorded, or a change that cannot be taken back, is said
/// at once, without the question. Messages and the question go through
/// ShowMessage and AskYesNo.
/// @throws as UndoNewestChange
void UndoLastCopy();
