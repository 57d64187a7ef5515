#pragma once

#include "index/history/RecordFormat.h"
#include "platform/FileStream.h"
#include "platform/ShowMessage.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The history beside the index file: its records (RecordFormat.h), read
// from its end, where the newest stands, or walked from its start when a
// record there does not read: past a damaged record to the next that stands
// whole, so that one damaged record costs only itself.

/// The history of the index file `file`: its name with "-history" after
/// it, beside the file itself, past any symbolic link ("Anim.idx-history").
std::string HistoryNameOf(const TFileStream& file);

/// The most the history grows to before its oldest records go, and what it
/// is cut down to then: room for thousands of single copies.
inline constexpr std::int64_t HistoryLimit = 64 << 20;
inline constexpr std::int64_t HistoryTrimmedSize = 32 << 20;

/// A record of the history: where it stands, its head and its state.
struct Record {
    std::int64_t start = 0;
    std::int64_t length = 0;
    std::int64_t digestsLength = 0;
    RecordHead head;
    std::optional<RecordState> state;  // none: a state this version does not know
    /// It cannot be read: its bytes are not a record of this form, or fail
    /// its checksum, or it is not the newest and not Made. Only where it lies
    /// is sure; its head is known when `head.ranges` is not empty.
    bool damaged = false;

    std::int64_t End() const { return start + length; }
};

/// The newest record of `history`, when its end stands whole: nothing when
/// the history is empty or its last record was cut off.
/// @throws EReadError
std::optional<Record> NewestRecord(TFileStream& history);

/// The records of `history`, oldest first, damaged ones among them, and
/// where the last of them ends: anything after that is a record cut off
/// while it was written, before it was sealed, and so before its file was
/// touched. Each record is read whole, its checksum too.
struct WholeRecords {
    std::vector<Record> records;
    std::int64_t end = 0;
};
/// @throws EReadError
WholeRecords AllRecords(TFileStream& history);

/// Whether the checksum of `record` is that of its bytes: a record written
/// whole, not one cut off by a power cut.
/// @throws EReadError
bool RecordIntact(TFileStream& history, const Record& record);

/// Whether the whole record `record` is of this form: its digests pack its
/// blocks, and its old blocks each repeat and together are its blocks. A
/// record that is not, whatever its checksum, is damaged. @throws EReadError
bool RecordOfThisForm(TFileStream& history, const Record& record);

/// Cuts `history` back to where `newest`, its newest record, begins (not
/// flushed). The record then the newest, when damaged in its trailer, end
/// mark and state alike, gets the state Made at its end, so that it is not
/// taken for one cut off while it was written but stays, named as damaged,
/// for `undo --forget` to drop. @throws EWriteError
void CutBefore(TFileStream& history, const Record& newest);

/// Writes the state of `record` (not flushed). @throws EWriteError
void WriteState(TFileStream& history, const Record& record, RecordState state);

/// The digests of the new blocks of `record`, one at a time. @throws EReadError
DigestCursor ReadDigests(TFileStream& history, const Record& record);

/// Writes the old blocks of `record` back into `file`, and flushes them,
/// its progress told as `stage`. @throws EReadError, EWriteError
void PlayBackRecord(TFileStream& file, TFileStream& history, const Record& record,
                    const ProgressStage& stage = {"undoing"});

/// Appends the bytes of `from` from `start` to `end` to `to`, a piece at a
/// time. @throws EReadError, EWriteError
void CopyStretch(TFileStream& from, std::int64_t start, std::int64_t end, TFileStream& to);

/// The name of the new file a trim of the history `name` writes.
std::string TrimmedNameOf(const std::string& name);

/// Drops the oldest records of the history `name` once it has grown past
/// `limit`: the newest that fit in `trimmedSize` (at least the newest one)
/// are written to a new file that then takes its name, so that a power cut
/// leaves the one history or the other. A history whose records do not all
/// read up to its end, or whose newest alone passes `trimmedSize`, is left
/// as it is. A failure leaves the history as it was, to be trimmed the next
/// time, and removes the new file; it is told (ShowNotice) when `tell` is
/// set, and always when only the folder's flush after the new name failed
/// (the next change flushes it).
void TrimHistory(const std::string& name, std::int64_t limit, std::int64_t trimmedSize, bool tell);
