#include "index/history/History.h"

#include "index/Checksum.h"
#include "index/history/PlayBack.h"
#include "platform/Exception.h"
#include "platform/Files.h"

#include <algorithm>
#include <array>
#include <memory>

namespace {

// No record holds this many blocks: a bound for heads read from any bytes.
constexpr std::int64_t MostBlocks = std::int64_t{1} << 40;

// The smallest record: a head of one range, one old block, one digest
// (its count and itself).
constexpr std::int64_t SmallestRecord =
    static_cast<std::int64_t>(RecordHeadSize + RangeSize + OldBlockSize + 8 + TrailerSize);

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
    if (!length || *length > end - start - static_cast<std::int64_t>(TrailerSize))
        return std::nullopt;
    head.resize(static_cast<std::size_t>(*length));
    history.ReadBuffer(&head[RecordHeadSize], head.size() - RecordHeadSize);
    return DecodeHead(head, MostBlocks);
}

// The record whose trailer ends at `end`, read from there, when it stands
// whole above `floor`.
std::optional<Record> RecordEndingAt(TFileStream& history, std::int64_t floor, std::int64_t end)
{
    if (end - floor < SmallestRecord)
        return std::nullopt;
    std::array<unsigned char, TrailerSize> bytes{};
    history.Seek(end - static_cast<std::int64_t>(TrailerSize));
    history.ReadBuffer(bytes.data(), bytes.size());
    const std::optional<RecordTrailer> trailer = DecodeTrailer(bytes.data());
    if (!trailer || trailer->length < SmallestRecord || trailer->length > end - floor)
        return std::nullopt;
    Record record;
    record.start = end - trailer->length;
    record.length = trailer->length;
    record.digestsLength = trailer->digestsLength;
    record.state = trailer->state;
    const std::optional<RecordHead> head = HeadAt(history, record.start, end);
    if (!head)
        return std::nullopt;
    // Between the head and the digests, a whole number of old blocks.
    const std::int64_t old = record.length - head->oldAt - record.digestsLength - static_cast<std::int64_t>(TrailerSize);
    if (record.digestsLength < 8 || record.digestsLength % 8 != 0 || old < static_cast<std::int64_t>(OldBlockSize) ||
        old % static_cast<std::int64_t>(OldBlockSize) != 0)
        return std::nullopt;
    record.head = *head;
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
        if (end - at < static_cast<std::int64_t>(OldBlockSize))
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
    if (room < 8)
        return std::nullopt;
    std::vector<unsigned char> digests(static_cast<std::size_t>(room));
    history.Seek(at);
    history.ReadBuffer(digests.data(), digests.size());
    const std::optional<std::int64_t> digestsLength = PackedDigestsLength(digests.data(), room, head->blocks);
    if (!digestsLength)
        return std::nullopt;
    std::optional<Record> record =
        RecordEndingAt(history, start, at + *digestsLength + static_cast<std::int64_t>(TrailerSize));
    if (!record || record->start != start || record->digestsLength != *digestsLength)
        return std::nullopt;
    return record;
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
    WholeRecords whole;
    const std::int64_t size = history.Size();
    // Read from the end while the records there stand whole, which they
    // do unless a power cut tore the newest: one read a record.
    std::vector<Record> newestFirst;
    for (std::int64_t end = size; end > 0;) {
        std::optional<Record> record = RecordEndingAt(history, 0, end);
        if (!record)
            break;
        end = record->start;
        newestFirst.push_back(std::move(*record));
        if (end == 0) {
            whole.records.assign(newestFirst.rbegin(), newestFirst.rend());
            whole.end = size;
            return whole;
        }
    }
    // Its end torn: walked from the start, as far as the records stand.
    for (std::int64_t start = 0;;) {
        std::optional<Record> record = RecordStartingAt(history, start, size);
        if (!record)
            break;
        start = record->End();
        whole.end = start;
        whole.records.push_back(std::move(*record));
    }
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

void WriteState(TFileStream& history, const Record& record, RecordState state)
{
    const std::array<unsigned char, 8> bytes = EncodeState(state);
    history.Seek(record.End() - 8);
    history.WriteBuffer(bytes.data(), bytes.size());
}

std::vector<std::uint32_t> ReadDigests(TFileStream& history, const Record& record)
{
    std::vector<unsigned char> bytes(static_cast<std::size_t>(record.digestsLength));
    history.Seek(record.End() - static_cast<std::int64_t>(TrailerSize) - record.digestsLength);
    history.ReadBuffer(bytes.data(), bytes.size());
    std::optional<std::vector<std::uint32_t>> digests =
        DecodeDigests(bytes.data(), record.digestsLength, record.head.blocks);
    // A record whole by its checksum but not of this form is as unreadable.
    if (!digests)
        throw EReadError("Stream read error");
    return std::move(*digests);
}

void PlayBackRecord(TFileStream& file, TFileStream& history, const Record& record, const ProgressStage& stage)
{
    PlayBackOldBlocks(file, history, record.start + record.head.oldAt, record.head.ranges, stage);
}

void TrimHistory(const std::string& name, std::int64_t limit, std::int64_t trimmedSize)
{
    const std::string trimmed = name + "-trimmed";
    try {
        std::vector<Record> records;
        {
            TFileStream history(name, TFileMode::OpenRead);
            if (history.Size() <= limit)
                return;
            records = AllRecords(history).records;
        }
        std::int64_t kept = 0;
        auto first = records.end();
        while (first != records.begin() && (first == records.end() || kept + std::prev(first)->length <= trimmedSize)) {
            --first;
            kept += first->length;
        }
        if (FileExists(trimmed))
            RemoveFile(trimmed);
        {
            // The records kept are the newest: one stretch, to the end.
            TFileStream history(name, TFileMode::OpenRead);
            TFileStream out(trimmed, TFileMode::Create);
            std::vector<unsigned char> piece(1 << 20);
            const std::int64_t end = records.back().End();
            for (std::int64_t at = first->start; at < end;) {
                const auto now = static_cast<std::size_t>(std::min<std::int64_t>(end - at, static_cast<std::int64_t>(piece.size())));
                history.Seek(at);
                history.ReadBuffer(piece.data(), now);
                out.WriteBuffer(piece.data(), now);
                at += static_cast<std::int64_t>(now);
            }
            out.Flush();
        }
        ReplaceFile(trimmed, name);
        FlushFolderOf(name);
    } catch (const Exception&) {
        // The history stays as it was, whole, and is trimmed next time; a
        // half-written copy of it is only untidy.
    }
}
