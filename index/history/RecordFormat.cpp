#include "index/history/RecordFormat.h"

#include "index/Checksum.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr Mark PendingMark = {'P', 'E', 'N', 'D', 'I', 'N', 'G', 0};
constexpr Mark MadeMark = {'M', 'A', 'D', 'E', 0, 0, 0, 0};
constexpr Mark UndoingMark = {'U', 'N', 'D', 'O', 'I', 'N', 'G', 0};

const Mark& MarkOf(RecordState state)
{
    switch (state) {
    case RecordState::Pending:
        return PendingMark;
    case RecordState::Made:
        return MadeMark;
    case RecordState::Undoing:
        break;
    }
    return UndoingMark;
}

} // namespace

void PutInteger(unsigned char* at, std::uint64_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        at[i] = static_cast<unsigned char>(value >> 8 * i);
}

std::uint64_t GetInteger(const unsigned char* at, int bytes)
{
    std::uint64_t value = 0;
    for (int i = bytes - 1; i >= 0; --i)
        value = value << 8 | at[i];
    return value;
}

std::vector<unsigned char> EncodeHead(std::int64_t fileSize, std::int64_t time, const std::string& origin,
                                      const std::vector<JournalRange>& ranges)
{
    const std::size_t text = std::min(origin.size(), MostOriginSize);
    const auto textLength = static_cast<std::size_t>(Padded(static_cast<std::int64_t>(text)));
    std::vector<unsigned char> bytes(RecordHeadSize + textLength + RangeSize * ranges.size());
    std::copy(RecordMark.begin(), RecordMark.end(), bytes.begin());
    PutInteger(&bytes[8], static_cast<std::uint64_t>(fileSize), 8);
    PutInteger(&bytes[16], BlockSize, 8);
    PutInteger(&bytes[24], static_cast<std::uint64_t>(time), 8);
    PutInteger(&bytes[32], ranges.size(), 8);
    PutInteger(&bytes[40], text, 8);
    std::memcpy(&bytes[RecordHeadSize], origin.data(), text);
    unsigned char* at = &bytes[RecordHeadSize + textLength];
    for (const JournalRange& range : ranges) {
        PutInteger(at, static_cast<std::uint64_t>(range.offset), 8);
        PutInteger(at + 8, static_cast<std::uint64_t>(range.length), 8);
        at += RangeSize;
    }
    return bytes;
}

std::optional<std::int64_t> HeadLength(const unsigned char* fixed)
{
    if (!std::equal(RecordMark.begin(), RecordMark.end(), fixed))
        return std::nullopt;
    const std::uint64_t ranges = GetInteger(fixed + 32, 8);
    const std::uint64_t text = GetInteger(fixed + 40, 8);
    // Any bytes may stand here: bounds first, so that nothing overflows.
    if (ranges == 0 || ranges > (std::uint64_t{1} << 40) || text > MostOriginSize)
        return std::nullopt;
    return static_cast<std::int64_t>(RecordHeadSize) + Padded(static_cast<std::int64_t>(text)) +
        static_cast<std::int64_t>(ranges * RangeSize);
}

std::optional<RecordHead> DecodeHead(const std::vector<unsigned char>& head, std::int64_t most)
{
    const std::optional<std::int64_t> length = HeadLength(head.data());
    if (!length || static_cast<std::int64_t>(head.size()) != *length || GetInteger(&head[16], 8) != BlockSize)
        return std::nullopt;
    RecordHead decoded;
    decoded.fileSize = static_cast<std::int64_t>(GetInteger(&head[8], 8));
    decoded.time = static_cast<std::int64_t>(GetInteger(&head[24], 8));
    const auto text = static_cast<std::size_t>(GetInteger(&head[40], 8));
    decoded.origin.assign(reinterpret_cast<const char*>(&head[RecordHeadSize]), text);
    decoded.oldAt = *length;
    for (std::size_t at = RecordHeadSize + static_cast<std::size_t>(Padded(static_cast<std::int64_t>(text)));
         at < head.size(); at += RangeSize) {
        const JournalRange range{static_cast<std::int64_t>(GetInteger(&head[at], 8)),
                                 static_cast<std::int64_t>(GetInteger(&head[at + 8], 8))};
        if (range.offset < 0 || range.offset % BlockSize != 0 || range.length <= 0 || range.length % BlockSize != 0 ||
            range.offset > decoded.fileSize || range.length > decoded.fileSize - range.offset)
            return std::nullopt;
        // The sum stops as soon as it passes `most`, so it cannot overflow.
        decoded.blocks += range.length / BlockSize;
        if (decoded.blocks >= most)
            return std::nullopt;
        decoded.ranges.push_back(range);
    }
    return decoded;
}

void EncodeOldBlock(std::vector<unsigned char>& out, std::uint32_t repeats, const unsigned char* block)
{
    const std::size_t at = out.size();
    out.resize(at + OldBlockSize);
    PutInteger(&out[at], repeats, 4);
    std::memcpy(&out[at + 4], block, BlockSize);
}

std::vector<unsigned char> EncodeDigests(const std::vector<std::uint32_t>& digests)
{
    std::vector<unsigned char> bytes(static_cast<std::size_t>(DigestsLength(static_cast<std::int64_t>(digests.size()))));
    for (std::size_t i = 0; i < digests.size(); ++i)
        PutInteger(&bytes[4 * i], digests[i], 4);
    return bytes;
}

std::vector<std::uint32_t> DecodeDigests(const unsigned char* bytes, std::int64_t count)
{
    std::vector<std::uint32_t> digests(static_cast<std::size_t>(count));
    for (std::size_t i = 0; i < digests.size(); ++i)
        digests[i] = static_cast<std::uint32_t>(GetInteger(bytes + 4 * i, 4));
    return digests;
}

std::array<unsigned char, 8> EncodeState(RecordState state)
{
    return MarkOf(state);
}

std::array<unsigned char, TrailerSize> EncodeTrailer(std::uint64_t checksum, std::int64_t length, RecordState state)
{
    std::array<unsigned char, TrailerSize> trailer{};
    std::copy(RecordEndMark.begin(), RecordEndMark.end(), trailer.begin());
    PutInteger(&trailer[8], checksum, 8);
    PutInteger(&trailer[16], static_cast<std::uint64_t>(length), 8);
    const Mark& mark = MarkOf(state);
    std::copy(mark.begin(), mark.end(), trailer.begin() + 24);
    return trailer;
}

std::optional<RecordTrailer> DecodeTrailer(const unsigned char* bytes)
{
    if (!std::equal(RecordEndMark.begin(), RecordEndMark.end(), bytes))
        return std::nullopt;
    RecordTrailer trailer;
    trailer.checksum = GetInteger(bytes + 8, 8);
    const std::uint64_t length = GetInteger(bytes + 16, 8);
    if (length > (std::uint64_t{1} << 62))
        return std::nullopt;
    trailer.length = static_cast<std::int64_t>(length);
    for (const RecordState state : {RecordState::Pending, RecordState::Made, RecordState::Undoing}) {
        const Mark& mark = MarkOf(state);
        if (std::equal(mark.begin(), mark.end(), bytes + 24))
            trailer.state = state;
    }
    return trailer;
}

std::uint32_t BlockDigest(const unsigned char* block)
{
    Checksum checksum;
    checksum.Add(block, BlockSize);
    return static_cast<std::uint32_t>(checksum.Value());
}
