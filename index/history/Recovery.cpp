#include "index/history/Recovery.h"

#include "index/BlockLayout.h"
#include "index/BlockScan.h"
#include "index/Messages.h"
#include "index/history/History.h"
#include "index/history/LegacyJournal.h"
#include "platform/Exception.h"
#include "platform/Files.h"
#include "platform/InterruptHold.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <ctime>
#include <vector>

namespace {

// The notice of the change onto `ranges` undone, or of its undoing finished.
std::string NoticeOf(const std::vector<JournalRange>& ranges, bool undoing)
{
    const JournalRange& range = ranges.front();
    const std::int64_t first = BlockNumberAt(range.offset);
    const std::int64_t last = BlockNumberAt(range.offset + range.length) - 1;
    const auto copies = static_cast<std::int64_t>(ranges.size());
    if (undoing)
        return UndoFinishedText(first, last, copies);
    return copies > 1 ? PlanUndoneText(copies) : CopyUndoneText(first, last);
}

// What a record of the change onto `ranges` would finish, for a notice.
std::string RecordedWork(const std::vector<JournalRange>& ranges, bool undoing)
{
    const JournalRange& range = ranges.front();
    return InterruptedWorkText(BlockNumberAt(range.offset), BlockNumberAt(range.offset + range.length) - 1,
                               static_cast<std::int64_t>(ranges.size()), undoing);
}

// What the end of the history beside `file` asks for.
struct NewestEnd {
    std::optional<Record> playBack;   // a sealed record, Pending or Undoing, made for `file`
    std::optional<std::int64_t> cut;  // where the history's whole records end, when something follows
};

NewestEnd LookAtTheEnd(TFileStream& history)
{
    // The usual case, a change made, costs one read.
    std::optional<Record> newest = NewestRecord(history);
    if (newest && newest->state == RecordState::Made)
        return {};
    if (!newest) {
        const std::int64_t size = history.Size();
        if (size == 0)
            return {};
        // A damaged record at the end is no change to finish: it stays,
        // for undo to name and --forget to drop.
        const std::int64_t end = AllRecords(history).end;
        return {std::nullopt, end < size ? std::optional(end) : std::nullopt};
    }
    // A state this version does not read, damaged or a later version's: the
    // record is never played back, and undo names it as damaged.
    if (!newest->state)
        return {};
    if (newest->damaged || !RecordIntact(history, *newest)) {
        // Sealed in part: the power was cut before the file was touched. An
        // undoing, though, began on a record that was whole: damaged since.
        if (newest->state == RecordState::Pending)
            return {std::nullopt, newest->start};
        return {};
    }
    // Sealed, but not of this form: damaged, never played back.
    if (!RecordOfThisForm(history, *newest))
        return {};
    return {newest, std::nullopt};
}

constexpr std::int64_t Sector = 512;

// Calls `piece` with each stretch of the block at `offset` that one sector
// of the file holds, from the block's start, until it returns false;
// returns whether it never did.
template <class Piece>
bool EverySector(std::int64_t offset, const Piece& piece)
{
    for (std::int64_t at = 0; at < BlockSize;) {
        const std::int64_t end = std::min<std::int64_t>(BlockSize, (offset + at) / Sector * Sector + Sector - offset);
        if (!piece(at, end - at))
            return false;
        at = end;
    }
    return true;
}

// Whether the `length` bytes of `piece` hold `first`'s up to some point and
// `then`'s from there on, either part possibly empty: a sector holds the
// bytes of two writes that met inside it, one of which reached the disk.
bool OneThenTheOther(const unsigned char* piece, const unsigned char* first, const unsigned char* then,
                     std::int64_t length)
{
    const auto end = static_cast<std::size_t>(length);
    std::size_t split = 0;
    while (split < end && piece[split] == first[split])
        ++split;
    return std::memcmp(piece + split, then + split, end - split) == 0;
}

// Where the new bytes of the block at `offset` came from, past the copies
// of the record onto copies of its own (a plan made in its order): a block
// that no range of the record writes, so that the change left it as it was;
// nothing for a record that names no sources, or names them in a loop.
std::optional<std::int64_t> FirstSourceOf(const std::vector<JournalRange>& ranges, std::int64_t offset)
{
    for (std::size_t step = 0; step <= ranges.size(); ++step) {
        // The ranges lie in order: the one that may hold `offset` is the
        // last that begins at or before it.
        auto range = std::upper_bound(ranges.begin(), ranges.end(), offset,
                                      [](std::int64_t at, const JournalRange& r) { return at < r.offset; });
        if (range == ranges.begin() || offset >= std::prev(range)->offset + std::prev(range)->length)
            return offset;
        --range;
        if (range->source < 0)
            return std::nullopt;
        offset = range->source + (offset - range->offset);
    }
    return std::nullopt;
}

// Whether `block`, at `offset`, which holds neither `old` nor the new bytes
// whole, is a torn mix of the two: the write of the new bytes, or of the old
// ones back, reached some of its sectors and not others, so each sector
// holds the one or the other, or both where two writes met in it. The new bytes are those of the block they were
// copied from, which the change did not write, when its digest is `digest`;
// a record of the earlier form names no source, and only a sector that
// still holds the old bytes tells a mix there.
bool TornMix(TFileStream& file, const Record& record, const unsigned char* block, const unsigned char* old,
             std::int64_t offset, std::uint32_t digest)
{
    if (record.head.ranges.front().source < 0)
        return !EverySector(offset, [&](std::int64_t at, std::int64_t length) {
            return std::memcmp(block + at, old + at, static_cast<std::size_t>(length)) != 0;
        });
    const std::optional<std::int64_t> source = FirstSourceOf(record.head.ranges, offset);
    if (!source || *source + BlockSize > file.Size())
        return false;
    std::array<unsigned char, BlockSize> made{};
    file.ReadAt(*source, made.data(), made.size());
    if (BlockDigest(made.data()) != digest)
        return false;
    return EverySector(offset, [&](std::int64_t at, std::int64_t length) {
        return OneThenTheOther(block + at, old + at, made.data() + at, length) ||
               OneThenTheOther(block + at, made.data() + at, old + at, length);
    });
}

// The first block of the ranges of `record` that holds neither what the
// record says it held before, nor what the change wrote, nor a torn mix of
// the two: the file is another than the one the change was made in.
std::optional<std::int64_t> FirstForeignBlock(TFileStream& file, TFileStream& history, const Record& record)
{
    DigestCursor digests = ReadDigests(history, record);
    const Chunk chunk;
    std::array<unsigned char, OldBlockSize> old{};
    std::int64_t repeats = 0;
    std::int64_t oldAt = record.start + record.head.oldAt;
    for (const JournalRange& range : record.head.ranges) {
        const std::int64_t first = BlockNumberAt(range.offset);
        std::optional<std::int64_t> foreign;
        ReadInChunks(file, static_cast<std::int32_t>(first), range.length / BlockSize, chunk,
                     [&](std::int64_t place, std::int64_t blocks) {
                         for (std::int64_t i = 0; i < blocks; ++i) {
                             if (repeats == 0) {
                                 history.Seek(oldAt);
                                 history.ReadBuffer(old.data(), old.size());
                                 oldAt += static_cast<std::int64_t>(old.size());
                                 repeats = static_cast<std::int64_t>(GetInteger(old.data(), 4));
                             }
                             --repeats;
                             const unsigned char* block = chunk.data() + i * BlockSize;
                             const std::uint32_t digest = digests.Next();
                             const std::int64_t offset = range.offset + (place + i) * BlockSize;
                             if (std::memcmp(block, old.data() + 4, BlockSize) != 0 && BlockDigest(block) != digest &&
                                 !TornMix(file, record, block, old.data() + 4, offset, digest)) {
                                 foreign = first + place + i;
                                 return false;
                             }
                         }
                         return true;
                     });
        if (foreign)
            return foreign;
    }
    return std::nullopt;
}

// Moves `record` out of `history` into a file of its own beside it, flushed,
// and returns that file's name.
std::string SetAside(TFileStream& history, const Record& record)
{
    const auto time = static_cast<std::time_t>(record.head.time);
    char when[32] = "unknown";
    if (const std::tm* utc = std::gmtime(&time))
        std::strftime(when, sizeof when, "%Y%m%d-%H%M%S", utc);
    std::string name = history.FileName() + "-aside-" + when;
    for (int again = 2; FileExists(name); ++again)
        name = history.FileName() + "-aside-" + when + "-" + std::to_string(again);
    {
        TFileStream aside(name, TFileMode::Create);
        CopyStretch(history, record.start, record.End(), aside);
        aside.Flush();
    }
    FlushFolderOf(name);
    history.SetSize(record.start);
    history.Flush();
    return name;
}

} // namespace

std::optional<std::string> RecoverInterruptedCopy(TFileStream& file)
{
    const std::string journal = JournalNameOf(file);
    const std::string historyName = HistoryNameOf(file);
    const bool earlier = FileExists(journal);
    SweepRemovedBeside(historyName);
    SweepRemovedBeside(journal);
    // A trim that a crash cut off left its new file, or one whose flush of
    // the folder failed left it as a sign: it goes before anything else is
    // written, and the folder is flushed, so that the history's name stands.
    if (const std::string trimmed = TrimmedNameOf(historyName); FileExists(trimmed)) {
        RemoveFileIfThere(trimmed);
        FlushFolderOf(historyName);
    }
    if (!earlier && !FileExists(historyName))
        return std::nullopt;
    // Like a change, a recovery is not cut short by a Ctrl-C.
    const InterruptHold hold;
    if (earlier) {
        if (const auto ranges = PlayBackEarlierJournal(file))
            return NoticeOf(*ranges, false);
    }
    if (earlier && !FileExists(historyName))
        return std::nullopt;
    TFileStream history(historyName, TFileMode::OpenWrite);
    const NewestEnd end = LookAtTheEnd(history);
    // A record cut off before it was sealed, so before the file was
    // touched, goes.
    if (end.cut) {
        history.SetSize(*end.cut);
        history.Flush();
    }
    if (!end.playBack)
        return std::nullopt;
    const Record& record = *end.playBack;
    const bool undoing = record.state == RecordState::Undoing;
    // Written back only into the file the change was made in.
    if (record.head.fileSize != file.Size()) {
        const std::string aside = SetAside(history, record);
        return ForeignFileText(RecordedWork(record.head.ranges, undoing), file.FileName(),
                               FileSizeDiffersText(file.Size(), record.head.fileSize), aside);
    }
    if (const std::optional<std::int64_t> block = FirstForeignBlock(file, history, record)) {
        const std::string aside = SetAside(history, record);
        return ForeignFileText(RecordedWork(record.head.ranges, undoing), file.FileName(), BlockDiffersText(*block),
                               aside);
    }
    PlayBackRecord(file, history, record);
    // Flushed before anything is said: a power cut after the notice must
    // not bring the record back.
    CutBefore(history, record);
    history.Flush();
    return NoticeOf(record.head.ranges, undoing);
}

std::optional<std::string> JournalToPlayBack(const TFileStream& file)
{
    if (SealedEarlierJournalBeside(file))
        return JournalNameOf(file);
    const std::string historyName = HistoryNameOf(file);
    if (!FileExists(historyName))
        return std::nullopt;
    TFileStream history(historyName, TFileMode::OpenRead);
    if (LookAtTheEnd(history).playBack)
        return historyName;
    return std::nullopt;
}
