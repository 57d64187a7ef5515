#pragma once

#include "platform/FileStream.h"

#include <optional>
#include <string>

/// Finishes what a change or an undoing cut off in the index file `file`,
/// held exclusively, left, before anything else reads it: a sealed journal
/// of the earlier forms is played back and removed; the newest record of
/// the history, when Pending (a change cut off) or Undoing (an undoing cut
/// off), has its old blocks written back and flushed, and goes; a record
/// cut off before it was sealed is cut off the history. A record is played
/// back only into the file it was made in: one of its size whose new blocks
/// each hold what the record says they held before, or what the change
/// wrote, or a mix of the two torn at sectors. Into any other file nothing
/// is written, and the record moves to a file of its own beside the history
/// ("Anim.idx-history-aside-20261217-140211"). A damaged newest record, or
/// one in a state this version does not read, is left as it is. A trim's
/// new file left behind goes first, and the history's folder is flushed.
/// Returns the notice for the user, to be shown once the file is let go.
/// @throws EFOpenError, EReadError, EWriteError, EFDeleteError, EFCreateError;
///         EJournalError when a journal of the earlier forms must be played
///         back and cannot be onto `file`: it stays
std::optional<std::string> RecoverInterruptedCopy(TFileStream& file);

/// The journal or history beside `file`, held shared at least, that holds a
/// change to undo before `file` can be read; nothing when there is none. A
/// journal of the earlier forms that is not sealed is removed; a record cut
/// off is left for the next holder of the file.
/// @throws as RecoverInterruptedCopy
std::optional<std::string> JournalToPlayBack(const TFileStream& file);
