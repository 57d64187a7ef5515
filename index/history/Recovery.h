#pragma once

#include "platform/FileStream.h"

#include <optional>
#include <string>

/// Finishes what a change or an undoing cut off in the index file `file`,
/// held exclusively, left, before anything else reads it: a sealed journal
/// of the earlier forms is played back and removed; the newest record of
/// the history, when Pending (a change cut off) or Undoing (an undoing cut
/// off), has its old blocks written back and flushed, and goes; a record
/// cut off before it was sealed is cut off the history. Returns the notice
/// for the user, to be shown once the file is let go.
/// @throws EFOpenError, EReadError, EWriteError, EFDeleteError; EJournalError
///         when a change must be undone and cannot be onto `file` (another
///         form, another block size, another file size): it stays
std::optional<std::string> RecoverInterruptedCopy(TFileStream& file);

/// The journal or history beside `file`, held shared at least, that holds a
/// change to undo before `file` can be read; nothing when there is none. A
/// journal of the earlier forms that is not sealed is removed; a record cut
/// off is left for the next holder of the file.
/// @throws as RecoverInterruptedCopy
std::optional<std::string> JournalToPlayBack(const TFileStream& file);
