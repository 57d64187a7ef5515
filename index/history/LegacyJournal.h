#pragma once

#include "index/history/RecordFormat.h"
#include "platform/FileStream.h"

#include <optional>
#include <string>
#include <vector>

// Journals of the earlier forms: a file of their own beside the index file
// ("Anim.idx-journal"), made for one change and removed after it. A header
// (a mark, the index file's size, the block size, the number of ranges),
// each range's offset and length, the old blocks as a record holds them
// (RecordFormat.h), then an end mark and a checksum of everything before
// it; or, in the first form, one range whose offset and length the header
// holds. A sealed one was left by a change cut off before its commit point
// and is played back; one that is not sealed was cut off before the file
// was touched, or after the commit point, and is only removed.

/// The journal of the earlier forms beside the index file `file`.
std::string JournalNameOf(const TFileStream& file);

/// Plays back a sealed journal of the earlier forms beside `file`, held
/// exclusively, and removes it; one that is not sealed is only removed.
/// Returns the ranges put back.
/// @throws EFOpenError, EReadError, EWriteError, EFDeleteError; EJournalError
///         when it is sealed but cannot be played back onto `file`
///         (another form, another block size, another file size): it stays
std::optional<std::vector<JournalRange>> PlayBackEarlierJournal(TFileStream& file);

/// Whether a sealed journal of the earlier forms lies beside `file`, held
/// shared at least. One that is not sealed is removed.
/// @throws as PlayBackEarlierJournal
bool SealedEarlierJournalBeside(const TFileStream& file);
