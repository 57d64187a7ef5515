#include "index/history/History.h"

#include "index/Checksum.h"
#include "index/history/PlayBack.h"
#include "platform/Exception.h"
#include "platform/Files.h"
#include "platform/ShowMessage.h"

#include <algorithm>
#include <array>
#include <limits>
#include <memory>
#include <optional>

namespace {

// No record holds this many blocks: a bound for heads read from any bytes.
constexpr std::int64_t MostBlocks = std::int64_t{1} << 40;

// The smallest record: a head of one range (of the earlier form, with no
// source), one old block, one digest (its count and itself).
constexpr std::int64_t SmallestRecord =
    static_cast<std::int64_t>(RecordHeadSize + RangeSize + OldBlockSize + 8 + TrailerSize);

// What a walk of the whole history may still read of heads and old blocks
// in search of records. Any bytes may claim heads and runs of old blocks
// that reach to the history's end at every place; a few times the history's
// size in all keeps the walk's time in proportion to it, and past that,
// records are found by their trailers alone, their heads unread.
thread_local std::int64_t searchLeft = std::numeric_limits<std::int64_t>::max();

class SearchBudget {
public:
    explicit SearchBudget(std::int64_t size) : saved_(searchLeft) { searchLeft = 4 * size + (1 << 20); }
    ~SearchBudget() { searchLeft = saved_; }
    SearchBudget(const SearchBudget&) = delete;
    SearchBudget& operator=(const SearchBudget&) = delete;

private:
    std::int64_t saved_;
};

// Takes `bytes` from what the walk may read: false when that is spent.
bool Spend(std::int64_t bytes)
{
    if (searchLeft < bytes) {
        searchLeft = 0;
        return false;
    }
    searchLeft -= bytes;
    return true;
}

// The head of the record at `start`, when one of this form stands there
// within `end`.
std::optional<RecordHead> HeadAt(TFileStream& history, std::int64_t start, std::int64_t end)
{
    if (end - start < SmallestRecord)
        return std::nullopt;
    std::vector<unsigned char> head(RecordHeadSize);
    history.Seek(start);
    history.ReadBuffer(head.data(), head.size());
    const std::optional<std::int64_t> length = HeadLength(head.data());
    if (!length || *length > end - start - static_cast<std::int64_t>(TrailerSize) || !Spend(*length))
        return std::nullopt;
    head.resize(static_cast<std::size_t>(*length));
    history.ReadBuffer(&head[RecordHeadSize], head.size() - RecordHeadSize);
    return DecodeHead(head, MostBlocks);
}

// Whether a record may begin at `start`: the history's start, a head mark,
// or the end of another record's trailer stands there.
bool BoundaryAt(TFileStream& history, std::int64_t start)
{
    if (start == 0)
        return true;
    std::array<unsigned char, 8> mark{};
    history.Seek(start);
    history.ReadBuffer(mark.data(), mark.size());
    if (IsHeadMark(mark.data()))
        return true;
    if (start < static_cast<std::int64_t>(TrailerSize))
        return false;
    std::array<unsigned char, TrailerSize> trailer{};
    history.Seek(start - static_cast<std::int64_t>(TrailerSize));
    history.ReadBuffer(trailer.data(), trailer.size());
    return DecodeTrailer(trailer.data()).has_value();
}

// The record whose trailer ends at `end`, read from there, when that
// trailer stands whole above `floor` and a record may begin where it says
// (`inDamage`: anywhere, in a stretch that is damaged anyway). Its head need
// not read: a sealed record is where its trailer puts it, and one whose head
// or body is not of this form is damaged, never a record cut off while it
// was written, nor a place to look for others.
std::optional<Record> RecordEndingAt(TFileStream& history, std::int64_t floor, std::int64_t end, bool inDamage = false)
{
    if (end - floor < SmallestRecord)
        return std::nullopt;
    std::array<unsigned char, TrailerSize> bytes{};
    history.Seek(end - static_cast<std::int64_t>(TrailerSize));
    history.ReadBuffer(bytes.data(), bytes.size());
    const std::optional<RecordTrailer> trailer = DecodeTrailer(bytes.data());
    if (!trailer || trailer->length < SmallestRecord || trailer->length > end - floor || trailer->length % 8 != 0 ||
        trailer->digestsLength < 8 || trailer->digestsLength % 8 != 0)
        return std::nullopt;
    Record record;
    record.start = end - trailer->length;
    record.length = trailer->length;
    record.digestsLength = trailer->digestsLength;
    record.state = trailer->state;
    std::optional<RecordHead> head = HeadAt(history, record.start, end);
    // Between the head and the digests, a whole number of old blocks.
    const std::int64_t old =
        head ? record.length - head->oldAt - record.digestsLength - static_cast<std::int64_t>(TrailerSize) : 0;
    if (head && old >= static_cast<std::int64_t>(OldBlockSize) && old % static_cast<std::int64_t>(OldBlockSize) == 0) {
        record.head = std::move(*head);
        return record;
    }
    if (!inDamage && !BoundaryAt(history, record.start))
        return std::nullopt;
    record.damaged = true;
    if (head)
        record.head = std::move(*head);
    return record;
}

// The record that starts at `start`, walked from its head through its old
// blocks, when it stands whole within `end`.
std::optional<Record> RecordStartingAt(TFileStream& history, std::int64_t start, std::int64_t end)
{
    const std::optional<RecordHead> head = HeadAt(history, start, end);
    if (!head)
        return std::nullopt;
    std::int64_t at = start + head->oldAt;
    std::array<unsigned char, 4> repeats{};
    for (std::int64_t blocks = 0; blocks < head->blocks; at += static_cast<std::int64_t>(OldBlockSize)) {
        if (end - at < static_cast<std::int64_t>(OldBlockSize) || !Spend(static_cast<std::int64_t>(OldBlockSize)))
            return std::nullopt;
        history.Seek(at);
        history.ReadBuffer(repeats.data(), repeats.size());
        const auto count = static_cast<std::int64_t>(GetInteger(repeats.data(), 4));
        if (count == 0)
            return std::nullopt;
        blocks += count;
    }
    // The digests: at most two words a block.
    const std::int64_t room = std::min(end - at - static_cast<std::int64_t>(TrailerSize), 8 * head->blocks + 8);
    if (room < 8 || !Spend(room))
        return std::nullopt;
    std::vector<unsigned char> digests(static_cast<std::size_t>(room));
    history.Seek(at);
    history.ReadBuffer(digests.data(), digests.size());
    const std::optional<std::int64_t> digestsLength = PackedDigestsLength(digests.data(), room, head->blocks);
    if (!digestsLength)
        return std::nullopt;
    std::optional<Record> record =
        RecordEndingAt(history, start, at + *digestsLength + static_cast<std::int64_t>(TrailerSize));
    if (!record || record->damaged || record->start != start || record->digestsLength != *digestsLength)
        return std::nullopt;
    return record;
}

// A stretch that reads as no record: damaged. Its head is kept when it
// still reads.
Record DamagedStretch(TFileStream& history, std::int64_t start, std::int64_t end)
{
    Record record;
    record.start = start;
    record.length = end - start;
    record.damaged = true;
    if (std::optional<RecordHead> head = HeadAt(history, start, end))
        record.head = std::move(*head);
    return record;
}

// Whether the last bytes of the `end` bytes of `history` are the state of a
// record sealed and made, or being taken back: no record cut off while it
// was written, which is Pending.
bool EndsInASettledState(TFileStream& history, std::int64_t end)
{
    if (end < 8)
        return false;
    std::array<unsigned char, TrailerSize> trailer{};
    std::copy(RecordEndMark.begin(), RecordEndMark.end(), trailer.begin());
    history.Seek(end - 8);
    history.ReadBuffer(&trailer[TrailerSize - 8], 8);
    const std::optional<RecordTrailer> read = DecodeTrailer(trailer.data());
    return read && read->state && read->state != RecordState::Pending;
}

// The next record after `from` (8-aligned) that stands whole within
// `stop`, found by its head mark; and the last head mark passed on the way
// that follows a settled state (-1: none): where a record cut off may begin
// after a sealed one.
struct NextRecord {
    std::optional<Record> record;
    std::int64_t lastHead = -1;
};

NextRecord FindNextRecord(TFileStream& history, std::int64_t from, std::int64_t stop)
{
    NextRecord found;
    std::vector<unsigned char> piece(1 << 20);
    for (std::int64_t base = from; stop - base >= 8;) {
        const std::int64_t now = std::min<std::int64_t>(stop - base, static_cast<std::int64_t>(piece.size())) / 8 * 8;
        history.Seek(base);
        history.ReadBuffer(piece.data(), static_cast<std::size_t>(now));
        for (std::int64_t i = 0; i < now; i += 8) {
            if (!IsHeadMark(&piece[static_cast<std::size_t>(i)]))
                continue;
            if ((found.record = RecordStartingAt(history, base + i, stop)))
                return found;
            if (EndsInASettledState(history, base + i))
                found.lastHead = base + i;
        }
        base += now;
    }
    return found;
}

// The stretch from `start` to `end` that reads as no whole record, cut
// where trailers that stand whole end: each piece up to one is a sealed
// record, damaged, and goes into `records`, whatever its head holds (or a
// stretch before it whose own trailer does not read). Returns where what
// follows the last whole trailer begins.
std::int64_t SealedPieces(TFileStream& history, std::int64_t start, std::int64_t end, std::vector<Record>& records)
{
    std::int64_t piece = start;
    std::vector<unsigned char> bytes(1 << 20);
    for (std::int64_t base = start; end - base >= static_cast<std::int64_t>(TrailerSize);) {
        const std::int64_t now = std::min<std::int64_t>(end - base, static_cast<std::int64_t>(bytes.size())) / 8 * 8;
        history.Seek(base);
        history.ReadBuffer(bytes.data(), static_cast<std::size_t>(now));
        std::int64_t next = base + now;
        for (std::int64_t i = 0; i < now; i += 8) {
            const std::int64_t trailerEnd = base + i + static_cast<std::int64_t>(TrailerSize);
            if (trailerEnd > end || !std::equal(RecordEndMark.begin(), RecordEndMark.end(), bytes.begin() + i))
                continue;
            std::optional<Record> sealed = RecordEndingAt(history, piece, trailerEnd, true);
            if (!sealed)
                continue;
            if (sealed->start > piece)
                records.push_back(DamagedStretch(history, piece, sealed->start));
            sealed->damaged = true;
            records.push_back(std::move(*sealed));
            piece = trailerEnd;
            next = trailerEnd;
            break;
        }
        base = next;
    }
    return piece;
}

// The records of `history` from `from`, where one begins, to `stop`,
// walked forward: past a stretch that is no record, to the next record that
// stands whole, the stretch kept as damaged records, one for each trailer in
// it that stands whole, and one for what is left. When nothing follows
// `stop` (`followed` false), what is left at the end is a record cut off
// while it was written, and left out, unless it ends in a settled state.
std::vector<Record> RecordsBetween(TFileStream& history, std::int64_t from, std::int64_t stop, bool followed)
{
    std::vector<Record> records;
    for (std::int64_t at = from; at < stop;) {
        if (std::optional<Record> record = RecordStartingAt(history, at, stop)) {
            at = record->End();
            records.push_back(std::move(*record));
            continue;
        }
        NextRecord next = FindNextRecord(history, at + 8, stop);
        const std::int64_t damagedEnd = next.record ? next.record->start : stop;
        std::int64_t rest = SealedPieces(history, at, damagedEnd, records);
        if (next.record || followed) {
            if (rest < damagedEnd)
                records.push_back(DamagedStretch(history, rest, damagedEnd));
            if (!next.record)
                break;
            at = next.record->End();
            records.push_back(std::move(*next.record));
            continue;
        }
        // At the end: a record sealed and damaged since stays, one cut off
        // goes. A damaged record may stand before one cut off; it is told
        // by its state, so that it stays once the other is cut.
        if (next.lastHead > rest && EndsInASettledState(history, next.lastHead)) {
            records.push_back(DamagedStretch(history, rest, next.lastHead));
            rest = next.lastHead;
        }
        if (rest < stop && EndsInASettledState(history, stop))
            records.push_back(DamagedStretch(history, rest, stop));
        break;
    }
    return records;
}

// Where the last trailer of the `end` bytes of `history` that stands whole
// ends, a record's beginning where it says: nothing when there is none.
std::optional<std::int64_t> LastSealedEnd(TFileStream& history, std::int64_t end)
{
    std::vector<unsigned char> bytes(1 << 20);
    for (std::int64_t top = end / 8 * 8; top > 0;) {
        const std::int64_t base = std::max<std::int64_t>(0, top - static_cast<std::int64_t>(bytes.size()));
        history.Seek(base);
        history.ReadBuffer(bytes.data(), static_cast<std::size_t>(top - base));
        for (std::int64_t i = top - base - 8; i >= 0; i -= 8) {
            const std::int64_t trailerEnd = base + i + static_cast<std::int64_t>(TrailerSize);
            if (trailerEnd <= end && std::equal(RecordEndMark.begin(), RecordEndMark.end(), bytes.begin() + i) &&
                RecordEndingAt(history, 0, trailerEnd))
                return trailerEnd;
        }
        top = base;
    }
    return std::nullopt;
}

std::string TrimFailedText(const std::string& name, const Exception& error)
{
    const std::string grown =
        name + " has grown past " + std::to_string(HistoryLimit >> 20) + " MiB and cannot be trimmed";
    // The advice follows the cause: the history's open, a read of it, or
    // the new file, which needs room and a folder that takes files.
    if (const auto* open = dynamic_cast<const EFOpenError*>(&error))
        return grown + ": it cannot be opened (" + FileOpenReason(open->Reason()) +
               "); the change was made, and a later change trims it once it can be.";
    if (dynamic_cast<const EReadError*>(&error))
        return grown + " (" + error.Message() + "): it could not be read back, as happens on a failing disk; the " +
               "change was made. Check its disk, and a later change trims it.";
    return grown + " (" + error.Message() + "); the change was made. Make room on its disk and let new files be " +
           "made in its folder, and a later change trims it.";
}

std::string TrimFolderUnflushedText(const std::string& name)
{
    return name + " was trimmed, but its folder could not be flushed: a power cut may bring back the history as it "
                  "was before, which holds every change; the next command flushes the folder again.";
}

} // namespace

std::string HistoryNameOf(const TFileStream& file)
{
    return file.ResolvedName() + "-history";
}

std::optional<Record> NewestRecord(TFileStream& history)
{
    return RecordEndingAt(history, 0, history.Size());
}

WholeRecords AllRecords(TFileStream& history)
{
    const std::int64_t size = history.Size();
    const SearchBudget budget(size);
    // Read from the end, trailer by trailer, while they stand whole, which
    // they do unless one is damaged or a power cut tore the newest: one read
    // a record, and nothing inside a record is ever taken for another.
    std::vector<Record> newestFirst;
    const auto walkBack = [&](std::int64_t end) {
        while (end > 0) {
            std::optional<Record> record = RecordEndingAt(history, 0, end);
            if (!record)
                break;
            end = record->start;
            newestFirst.push_back(std::move(*record));
        }
        return end;
    };
    std::int64_t end = walkBack(size);
    // A record cut off while it was written, or one whose end is damaged,
    // follows the newest sealed one: from there back as from the end.
    std::vector<Record> after;
    if (end == size && size > 0) {
        if (const std::optional<std::int64_t> last = LastSealedEnd(history, size)) {
            after = RecordsBetween(history, *last, size, false);
            end = walkBack(*last);
        }
    }
    WholeRecords whole;
    if (end > 0)
        whole.records = RecordsBetween(history, 0, end, end < size);
    whole.records.insert(whole.records.end(), newestFirst.rbegin(), newestFirst.rend());
    whole.records.insert(whole.records.end(), after.begin(), after.end());
    bool cutOff = false;
    for (Record& record : whole.records) {
        // A Pending record that fails its checksum was cut off before its
        // flush, so before the file was touched: no record.
        const bool newest = &record == &whole.records.back();
        if (record.damaged) {
            cutOff = newest && record.state == RecordState::Pending;
            continue;
        }
        const bool intact = RecordIntact(history, record);
        cutOff = newest && record.state == RecordState::Pending && !intact;
        // Only the newest may be in another state than Made: a change or an
        // undoing cut off, which the next holder of the file finishes. A
        // state this version does not read is never played back.
        record.damaged = !record.state || (!newest && record.state != RecordState::Made) || !intact ||
                         !RecordOfThisForm(history, record);
    }
    if (cutOff)
        whole.records.pop_back();
    whole.end = whole.records.empty() ? 0 : whole.records.back().End();
    return whole;
}

bool RecordIntact(TFileStream& history, const Record& record)
{
    std::array<unsigned char, TrailerSize> trailer{};
    history.Seek(record.End() - static_cast<std::int64_t>(TrailerSize));
    history.ReadBuffer(trailer.data(), trailer.size());
    const std::optional<RecordTrailer> read = DecodeTrailer(trailer.data());
    return read &&
           read->checksum == ChecksumOfStretch(history, record.start, record.length - static_cast<std::int64_t>(TrailerSize));
}

bool RecordOfThisForm(TFileStream& history, const Record& record)
{
    std::vector<unsigned char> digests(static_cast<std::size_t>(record.digestsLength));
    history.Seek(record.End() - static_cast<std::int64_t>(TrailerSize) - record.digestsLength);
    history.ReadBuffer(digests.data(), digests.size());
    if (PackedDigestsLength(digests.data(), record.digestsLength, record.head.blocks) != record.digestsLength)
        return false;
    // Each old block repeats at least once, and together they are the
    // record's blocks, the last of them ending where the digests begin.
    constexpr auto Size = static_cast<std::int64_t>(OldBlockSize);
    const std::int64_t first = record.start + record.head.oldAt;
    const std::int64_t end = record.End() - static_cast<std::int64_t>(TrailerSize) - record.digestsLength;
    std::vector<unsigned char> piece(static_cast<std::size_t>(256 * Size));
    std::int64_t blocks = 0;
    for (std::int64_t at = first; at < end;) {
        const std::int64_t now = std::min(end - at, static_cast<std::int64_t>(piece.size()));
        history.Seek(at);
        history.ReadBuffer(piece.data(), static_cast<std::size_t>(now));
        for (std::int64_t i = 0; i < now; i += Size) {
            const auto repeats = static_cast<std::int64_t>(GetInteger(&piece[static_cast<std::size_t>(i)], 4));
            if (repeats == 0 || blocks >= record.head.blocks)
                return false;
            blocks += repeats;
        }
        at += now;
    }
    return blocks == record.head.blocks;
}

void CutBefore(TFileStream& history, const Record& newest)
{
    history.SetSize(newest.start);
    if (newest.start < static_cast<std::int64_t>(TrailerSize) || EndsInASettledState(history, newest.start))
        return;
    std::array<unsigned char, TrailerSize> trailer{};
    history.Seek(newest.start - static_cast<std::int64_t>(TrailerSize));
    history.ReadBuffer(trailer.data(), trailer.size());
    if (DecodeTrailer(trailer.data()))
        return;
    const std::array<unsigned char, 8> made = EncodeState(RecordState::Made);
    history.Seek(newest.start - 8);
    history.WriteBuffer(made.data(), made.size());
}

void WriteState(TFileStream& history, const Record& record, RecordState state)
{
    const std::array<unsigned char, 8> bytes = EncodeState(state);
    history.Seek(record.End() - 8);
    history.WriteBuffer(bytes.data(), bytes.size());
}

DigestCursor ReadDigests(TFileStream& history, const Record& record)
{
    std::vector<unsigned char> bytes(static_cast<std::size_t>(record.digestsLength));
    history.Seek(record.End() - static_cast<std::int64_t>(TrailerSize) - record.digestsLength);
    history.ReadBuffer(bytes.data(), bytes.size());
    std::optional<DigestCursor> digests = DigestCursor::Over(std::move(bytes), record.head.blocks);
    // A record whole by its checksum but not of this form is as unreadable.
    if (!digests)
        throw EReadError("Stream read error");
    return std::move(*digests);
}

void PlayBackRecord(TFileStream& file, TFileStream& history, const Record& record, const ProgressStage& stage)
{
    PlayBackOldBlocks(file, history, record.start + record.head.oldAt, record.head.ranges, stage);
}

void CopyStretch(TFileStream& from, std::int64_t start, std::int64_t end, TFileStream& to)
{
    std::vector<unsigned char> piece(1 << 20);
    for (std::int64_t at = start; at < end;) {
        const auto now = static_cast<std::size_t>(std::min<std::int64_t>(end - at, static_cast<std::int64_t>(piece.size())));
        from.Seek(at);
        from.ReadBuffer(piece.data(), now);
        to.WriteBuffer(piece.data(), now);
        at += static_cast<std::int64_t>(now);
    }
}

std::string TrimmedNameOf(const std::string& name)
{
    return name + "-trimmed";
}

void TrimHistory(const std::string& name, std::int64_t limit, std::int64_t trimmedSize, bool tell)
{
    const std::string trimmed = TrimmedNameOf(name);
    try {
        // The new file first: where none can be made, a change costs no
        // reading of the whole history for a trim that cannot be done.
        std::optional<TFileStream> out;
        {
            TFileStream history(name, TFileMode::OpenRead);
            if (history.Size() <= limit)
                return;
            RemoveFileIfThere(trimmed);
            out.emplace(trimmed, TFileMode::Create);
            const WholeRecords whole = AllRecords(history);
            // Only from a list that reads to the end, and never a newest
            // record that alone passes the bound onto itself.
            std::int64_t kept = 0;
            auto first = whole.records.end();
            while (first != whole.records.begin() &&
                   (first == whole.records.end() || kept + std::prev(first)->length <= trimmedSize)) {
                --first;
                kept += first->length;
            }
            if (whole.end != history.Size() || first == whole.records.begin()) {
                out.reset();
                RemoveFile(trimmed);
                return;
            }
            // The records kept are the newest: one stretch, to the end.
            CopyStretch(history, first->start, whole.end, *out);
            out->Flush();
            out.reset();
        }
        ReplaceFile(trimmed, name);
    } catch (const Exception& error) {
        // The history stays as it was, whole, and is trimmed next time; the
        // half-written new file goes, so that it takes no room meanwhile.
        try {
            RemoveFileIfThere(trimmed);
        } catch (const Exception&) {
        }
        if (tell)
            ShowNotice(TrimFailedText(name, error));
        return;
    }
    try {
        FlushFolderOf(name);
    } catch (const Exception&) {
        // The new history may lose its name to the old one, which holds
        // every record it holds, until a change is recorded in the new one:
        // the new file's name, made again, tells the next open to flush the
        // folder first.
        try {
            TFileStream sign(trimmed, TFileMode::Create);
        } catch (const Exception&) {
        }
        ShowNotice(TrimFolderUnflushedText(name));
    }
}
