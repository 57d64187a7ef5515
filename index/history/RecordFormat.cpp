/*
 * Turns the parts of a history record into bytes and back: the head, the old blocks, the packed
 * digests and the trailer. The encoders lay out every number through PutInteger, and the decoders
 * read the same offsets through GetInteger, taking their input as possibly damaged and answering
 * nothing when a check fails. A reader measures a head from its fixed part with HeadLength before
 * handing the whole of it to DecodeHead. Packed digests pass through one checking walk, whether
 * they are measured, unpacked at once or handed out by a DigestCursor. No file is read or written
 * here, and a trailer's checksum is only carried, not compared.
 */
#include "index/history/RecordFormat.h"

#include "index/Checksum.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr Mark PendingMark = {'P', 'E', 'N', 'D', 'I', 'N', 'G', 0};
constexpr Mark MadeMark = {'M', 'A', 'D', 'E', 0, 0, 0, 0};
constexpr Mark UndoingMark = {'U', 'N', 'D', 'O', 'I', 'N', 'G', 0};

// The one table of state marks, used for writing and for recognising them, so the two directions
// cannot disagree. Undoing leaves the switch by its break, so that every path ends in a return.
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

// Lowest byte first, whatever the machine's own order: 0x1234 in 4 bytes becomes 34 12 00 00.
// Bytes of `value` beyond `bytes` are dropped silently, and `bytes` may be 8 at most, since a
// shift by 64 is undefined.
void PutInteger(unsigned char* at, std::uint64_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        at[i] = static_cast<unsigned char>(value >> 8 * i);
}

std::uint64_t GetInteger(const unsigned char* at, int bytes)
{
    std::uint64_t value = 0;
    // From the highest byte down, so that each step moves what was read up by 8 bits: 34 12 00 00
    // gives 0, 0, 0x12, then 0x1234.
    for (int i = bytes - 1; i >= 0; --i)
        value = value << 8 | at[i];
    return value;
}

std::string KeptOrigin(const std::string& origin)
{
    if (origin.size() <= MostOriginSize)
        return origin;
    // Back over the continuation bytes (10xxxxxx) of a character cut.
    std::size_t cut = MostOriginSize;
    // origin[cut] is the first byte left out; a continuation byte there means that its character
    // began before the cut. With a 3-byte character at 4095, the loop steps from 4096 to its lead
    // byte at 4095, and 4095 bytes are kept.
    while (cut > 0 && (static_cast<unsigned char>(origin[cut]) & 0xC0) == 0x80)
        --cut;
    return origin.substr(0, cut);
}

std::vector<unsigned char> EncodeHead(std::int64_t fileSize, std::int64_t time, const std::string& whole,
                                      const std::vector<JournalRange>& ranges)
{
    const std::string origin = KeptOrigin(whole);
    const std::size_t text = origin.size();
    const auto textLength = static_cast<std::size_t>(Padded(static_cast<std::int64_t>(text)));
    // Filled with zeros, which gives the padding after the text. A text of 5 bytes and two ranges
    // take 48 + 8 + 2 * 24 = 104 bytes.
    std::vector<unsigned char> bytes(RecordHeadSize + textLength + SourcedRangeSize * ranges.size());
    std::copy(RecordMark.begin(), RecordMark.end(), bytes.begin());
    PutInteger(&bytes[8], static_cast<std::uint64_t>(fileSize), 8);
    PutInteger(&bytes[16], BlockSize, 8);
    PutInteger(&bytes[24], static_cast<std::uint64_t>(time), 8);
    PutInteger(&bytes[32], ranges.size(), 8);
    // The length without its padding, so that DecodeHead can leave the zeros out of the text.
    PutInteger(&bytes[40], text, 8);
    std::memcpy(&bytes[RecordHeadSize], origin.data(), text);
    unsigned char* at = &bytes[RecordHeadSize + textLength];
    for (const JournalRange& range : ranges) {
        PutInteger(at, static_cast<std::uint64_t>(range.offset), 8);
        PutInteger(at + 8, static_cast<std::uint64_t>(range.length), 8);
        PutInteger(at + 16, static_cast<std::uint64_t>(range.source), 8);
        at += SourcedRangeSize;
    }
    return bytes;
}

bool IsHeadMark(const unsigned char* at)
{
    return std::equal(RecordMark.begin(), RecordMark.end(), at) ||
           std::equal(UnsourcedRecordMark.begin(), UnsourcedRecordMark.end(), at);
}

namespace {

// Any mark but the newer one counts as the earlier form, so IsHeadMark must have accepted `fixed`
// first.
std::size_t RangeSizeOf(const unsigned char* fixed)
{
    return std::equal(RecordMark.begin(), RecordMark.end(), fixed) ? SourcedRangeSize : RangeSize;
}

} // namespace

std::optional<std::int64_t> HeadLength(const unsigned char* fixed)
{
    if (!IsHeadMark(fixed))
        return std::nullopt;
    const std::uint64_t ranges = GetInteger(fixed + 32, 8);
    const std::uint64_t text = GetInteger(fixed + 40, 8);
    // Any bytes may stand here: bounds first, so that nothing overflows.
    if (ranges == 0 || ranges > (std::uint64_t{1} << 40) || text > MostOriginSize)
        return std::nullopt;
    return static_cast<std::int64_t>(RecordHeadSize) + Padded(static_cast<std::int64_t>(text)) +
        static_cast<std::int64_t>(ranges * RangeSizeOf(fixed));
}

std::optional<RecordHead> DecodeHead(const std::vector<unsigned char>& head, std::int64_t most)
{
    // Reads the fixed part before the size is compared, so `head` must hold at least
    // RecordHeadSize bytes.
    const std::optional<std::int64_t> length = HeadLength(head.data());
    if (!length || static_cast<std::int64_t>(head.size()) != *length || GetInteger(&head[16], 8) != BlockSize)
        return std::nullopt;
    RecordHead decoded;
    decoded.fileSize = static_cast<std::int64_t>(GetInteger(&head[8], 8));
    decoded.time = static_cast<std::int64_t>(GetInteger(&head[24], 8));
    const auto text = static_cast<std::size_t>(GetInteger(&head[40], 8));
    decoded.origin.assign(reinterpret_cast<const char*>(&head[RecordHeadSize]), text);
    decoded.oldAt = *length;
    // Ranges in order, none overlapping: so no record claims more blocks
    // than its file holds.
    std::int64_t free = 0;
    const std::size_t rangeSize = RangeSizeOf(head.data());
    // Numbers of 2^63 and more have turned negative by now and fail here, a negative file size
    // included. The length is compared with what is left after the offset, because offset + length
    // could overflow.
    const auto inFile = [&](std::int64_t offset, std::int64_t length) {
        return offset >= 0 && offset % BlockSize == 0 && length > 0 && length % BlockSize == 0 &&
               offset <= decoded.fileSize && length <= decoded.fileSize - offset;
    };
    for (std::size_t at = RecordHeadSize + static_cast<std::size_t>(Padded(static_cast<std::int64_t>(text)));
         at < head.size(); at += rangeSize) {
        JournalRange range{static_cast<std::int64_t>(GetInteger(&head[at], 8)),
                           static_cast<std::int64_t>(GetInteger(&head[at + 8], 8))};
        // In the earlier form `source` keeps its -1, which tells recovery that no source is
        // recorded.
        if (rangeSize == SourcedRangeSize) {
            range.source = static_cast<std::int64_t>(GetInteger(&head[at + 16], 8));
            if (!inFile(range.source, range.length))
                return std::nullopt;
        }
        // `free` is the end of the range before: after one at offset 0 of two blocks, the next may
        // begin at two blocks but not at one.
        if (!inFile(range.offset, range.length) || range.offset < free)
            return std::nullopt;
        free = range.offset + range.length;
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

namespace {

// The top bit of an item's count: one digest that many blocks repeat.
constexpr std::uint32_t RepeatBit = 0x80000000;
// Serves both as the largest count and as the mask that takes the repeat bit off.
constexpr std::uint32_t MostInAnItem = RepeatBit - 1;

// Walks the packed digests of `count` blocks in the `length` bytes from
// `bytes` on, handing each item to `item` (its count, its digests, whether
// one repeats); returns where they end, or nothing when they do not fit.
template <class Item>
std::optional<std::int64_t> WalkDigests(const unsigned char* bytes, std::int64_t length, std::int64_t count,
                                        const Item& item)
{
    std::int64_t at = 0;
    for (std::int64_t seen = 0; seen < count;) {
        // The smallest item is a count and one digest, 8 bytes.
        if (length - at < 8)
            return std::nullopt;
        const auto head = static_cast<std::uint32_t>(GetInteger(bytes + at, 4));
        const bool repeats = (head & RepeatBit) != 0;
        const std::int64_t items = head & MostInAnItem;
        const std::int64_t payload = repeats ? 4 : 4 * items;
        // An empty item would never bring the walk nearer to `count`. The other two bounds are
        // written as subtractions from what remains, and all three come before `item` is called,
        // so it sees only digests that lie within `length`.
        if (items == 0 || items > count - seen || payload > length - at - 4)
            return std::nullopt;
        item(items, bytes + at + 4, repeats);
        seen += items;
        at += 4 + payload;
    }
    // The padding must fit as well: one item of two plain digests ends at 12 and needs 16 bytes.
    // With a `count` of 0 nothing is read and the end is 0.
    return Padded(at) <= length ? std::optional(Padded(at)) : std::nullopt;
}

} // namespace

std::vector<unsigned char> EncodeDigests(const std::vector<std::uint32_t>& digests)
{
    std::vector<unsigned char> bytes;
    const auto put = [&](std::uint32_t value) {
        bytes.resize(bytes.size() + 4);
        PutInteger(&bytes[bytes.size() - 4], value, 4);
    };
    for (std::size_t at = 0; at < digests.size();) {
        std::size_t run = 1;
        while (at + run < digests.size() && digests[at + run] == digests[at] && run < MostInAnItem)
            ++run;
        // A repeat item takes 8 bytes, so a pair saves nothing over two plain digests and would
        // only split the item around it. A A A B C C becomes 0x80000003, A, then 3, B, C, C: 24
        // bytes instead of 28 as a single plain item, padded to 32.
        if (run > 2) {
            put(RepeatBit | static_cast<std::uint32_t>(run));
            put(digests[at]);
            at += run;
            continue;
        }
        // Digests that differ from the next, up to a run of three alike.
        std::size_t literal = 0;
        // Three alike cannot stand at the very start, as the run found there was shorter than
        // three; so at least one digest is taken and the outer loop moves on.
        while (at + literal < digests.size() && literal < MostInAnItem &&
               !(at + literal + 2 < digests.size() && digests[at + literal] == digests[at + literal + 1] &&
                 digests[at + literal] == digests[at + literal + 2]))
            ++literal;
        put(static_cast<std::uint32_t>(literal));
        for (std::size_t i = 0; i < literal; ++i)
            put(digests[at + i]);
        at += literal;
    }
    bytes.resize(static_cast<std::size_t>(Padded(static_cast<std::int64_t>(bytes.size()))));
    return bytes;
}

std::optional<std::vector<std::uint32_t>> DecodeDigests(const unsigned char* bytes, std::int64_t length,
                                                         std::int64_t count)
{
    std::vector<std::uint32_t> digests;
    // A repeated digest is written out once for each block, so the result grows with `count` and
    // not with `length`.
    const auto end = WalkDigests(bytes, length, count, [&](std::int64_t items, const unsigned char* payload, bool repeats) {
        for (std::int64_t i = 0; i < items; ++i)
            digests.push_back(static_cast<std::uint32_t>(GetInteger(payload + (repeats ? 0 : 4 * i), 4)));
    });
    // Bytes left over after the padding are refused, not ignored.
    if (!end || *end != length)
        return std::nullopt;
    return digests;
}

std::optional<std::int64_t> PackedDigestsLength(const unsigned char* bytes, std::int64_t length, std::int64_t count)
{
    // The same checks with nothing done for each item; bytes after the padded end are allowed
    // here, unlike in DecodeDigests.
    return WalkDigests(bytes, length, count, [](std::int64_t, const unsigned char*, bool) {});
}

std::optional<DigestCursor> DigestCursor::Over(std::vector<unsigned char> bytes, std::int64_t count)
{
    const auto length = static_cast<std::int64_t>(bytes.size());
    // An empty result is unequal to any length, so digests that do not fit and bytes left over are
    // both refused. Next relies on this check and tests no bounds itself.
    if (PackedDigestsLength(bytes.data(), length, count) != length)
        return std::nullopt;
    return DigestCursor(std::move(bytes));
}

std::uint32_t DigestCursor::Next()
{
    if (left_ == 0) {
        const auto head = static_cast<std::uint32_t>(GetInteger(&bytes_[at_], 4));
        repeats_ = (head & RepeatBit) != 0;
        left_ = head & MostInAnItem;
        payload_ = at_ + 4;
        // Already points past the current item, while payload_ walks inside it. For 0x80000003 at
        // 0, left_ is 3, payload_ 4 and at_ 8, and three calls return the digest at 4. The count
        // is widened before it is multiplied, as 4 times a large 32-bit count would wrap.
        at_ = payload_ + (repeats_ ? 4 : 4 * std::size_t{left_});
    }
    --left_;
    const auto digest = static_cast<std::uint32_t>(GetInteger(&bytes_[payload_], 4));
    if (!repeats_)
        payload_ += 4;
    return digest;
}

// The same 8 bytes that EncodeTrailer puts at offset 32, behind the checksum, so a state can be
// replaced without computing the checksum anew.
std::array<unsigned char, 8> EncodeState(RecordState state)
{
    return MarkOf(state);
}

std::array<unsigned char, TrailerSize> EncodeTrailer(std::uint64_t checksum, std::int64_t length,
                                                     std::int64_t digestsLength, RecordState state)
{
    std::array<unsigned char, TrailerSize> trailer{};
    std::copy(RecordEndMark.begin(), RecordEndMark.end(), trailer.begin());
    PutInteger(&trailer[8], checksum, 8);
    PutInteger(&trailer[16], static_cast<std::uint64_t>(length), 8);
    PutInteger(&trailer[24], static_cast<std::uint64_t>(digestsLength), 8);
    const Mark& mark = MarkOf(state);
    std::copy(mark.begin(), mark.end(), trailer.begin() + 32);
    return trailer;
}

std::optional<RecordTrailer> DecodeTrailer(const unsigned char* bytes)
{
    if (!std::equal(RecordEndMark.begin(), RecordEndMark.end(), bytes))
        return std::nullopt;
    RecordTrailer trailer;
    trailer.checksum = GetInteger(bytes + 8, 8);
    const std::uint64_t length = GetInteger(bytes + 16, 8);
    const std::uint64_t digestsLength = GetInteger(bytes + 24, 8);
    // Keeps both lengths well inside the signed range they are converted to, and the digests no
    // longer than their record.
    if (length > (std::uint64_t{1} << 62) || digestsLength > length)
        return std::nullopt;
    trailer.length = static_cast<std::int64_t>(length);
    trailer.digestsLength = static_cast<std::int64_t>(digestsLength);
    // When no mark matches, `state` stays empty but the trailer is still returned: recovery must
    // see that a record stands there, and then leaves it alone.
    for (const RecordState state : {RecordState::Pending, RecordState::Made, RecordState::Undoing}) {
        const Mark& mark = MarkOf(state);
        if (std::equal(mark.begin(), mark.end(), bytes + 32))
            trailer.state = state;
    }
    return trailer;
}

std::uint32_t BlockDigest(const unsigned char* block)
{
    Checksum checksum;
    checksum.Add(block, BlockSize);
    // Cut to 32 bits, so different blocks can share a digest: a difference proves that a block
    // changed, a match does not prove that it is the same.
    return static_cast<std::uint32_t>(checksum.Value());
}
