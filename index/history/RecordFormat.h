#pragma once

#include "index/BlockLayout.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// How a change is kept on disk, in the history beside the index file
// ("Anim.idx-history"): one record a change, appended, each in this form
// (integers little-endian, every part a multiple of 8 bytes long):
//
//   head      the mark "BRVKHST2", the index file's size, the block size,
//             when the change was made (seconds since 1970, UTC), the
//             number of ranges, the length of the text of what made it;
//             that text, padded with zeros; each range's byte offset and
//             length, and the byte offset of the blocks copied onto it
//             (records of the earlier form "BRVKHST1" have no such offset)
//   old       the old blocks of all the ranges in their order, each with
//             how many times it repeats (4 bytes, then the block): a run of
//             identical blocks, such as empty ones, is kept once
//   digests   a 4-byte digest of each new block as the change wrote it, in
//             the same order, packed: items of a 4-byte count, then, when
//             its top bit is set, one digest that many blocks repeat (new
//             blocks alike, such as copies of one block), else that many
//             digests; padded with zeros
//   trailer   the end mark "BRVKEND2", a checksum of everything before it,
//             the record's length, the digests' length, and its state
//
// The state, 8 bytes that never straddle a sector, is the only part written
// twice: Pending while the change is being written (the next open puts the
// old blocks back), Made once it is flushed (it stands, and can be taken
// back), Undoing while it is taken back (the next open finishes that).
//
// Journals of the earlier forms, a file of their own beside the index file
// ("Anim.idx-journal"), share the old blocks' form; they are only played
// back.

/// A stretch of the index file that a change writes, in bytes, and where
/// the blocks copied onto it stand (-1: not recorded).
struct JournalRange {
    std::int64_t offset = 0;
    std::int64_t length = 0;
    std::int64_t source = -1;
};

enum class RecordState { Pending, Made, Undoing };

using Mark = std::array<unsigned char, 8>;

inline constexpr Mark RecordMark = {'B', 'R', 'V', 'K', 'H', 'S', 'T', '2'};
/// The head mark of the earlier form, whose ranges name no source.
inline constexpr Mark UnsourcedRecordMark = {'B', 'R', 'V', 'K', 'H', 'S', 'T', '1'};
inline constexpr Mark RecordEndMark = {'B', 'R', 'V', 'K', 'E', 'N', 'D', '2'};

/// The head's fixed part, before the text of what made the change.
inline constexpr std::size_t RecordHeadSize = 48;
/// A range in the head: its offset and length; then, in this form, its
/// source's offset.
inline constexpr std::size_t RangeSize = 16;
inline constexpr std::size_t SourcedRangeSize = 24;
/// An old block: how many times it repeats, then the block.
inline constexpr std::size_t OldBlockSize = 4 + BlockSize;
/// The end mark, the checksum, the length, the digests' length and the state.
inline constexpr std::size_t TrailerSize = 40;
/// The longest text of what made a change that is kept; the rest is cut.
inline constexpr std::size_t MostOriginSize = 4096;

/// What a record's head says.
struct RecordHead {
    std::int64_t fileSize = 0;
    std::int64_t time = 0;
    std::string origin;
    std::vector<JournalRange> ranges;
    std::int64_t blocks = 0;   // of all the ranges
    std::int64_t oldAt = 0;    // where the old blocks begin, from the record's start
};

/// What a record's trailer says.
struct RecordTrailer {
    std::uint64_t checksum = 0;
    std::int64_t length = 0;
    std::int64_t digestsLength = 0;
    std::optional<RecordState> state;  // none: a value this version does not know
};

void PutInteger(unsigned char* at, std::uint64_t value, int bytes);
std::uint64_t GetInteger(const unsigned char* at, int bytes);

/// `count` rounded up to a multiple of 8.
constexpr std::int64_t Padded(std::int64_t count)
{
    return (count + 7) / 8 * 8;
}

/// The text of what made a change as a record keeps it: its first
/// MostOriginSize bytes at most, never cut inside a UTF-8 character.
std::string KeptOrigin(const std::string& origin);

/// Whether the 8 bytes at `at` are the mark of a head, of either form.
bool IsHeadMark(const unsigned char* at);

/// The head of a record of a change onto `ranges` (block-aligned, each with
/// its source) of an index file of `fileSize` bytes, made at `time` by
/// `origin`.
std::vector<unsigned char> EncodeHead(std::int64_t fileSize, std::int64_t time, const std::string& origin,
                                      const std::vector<JournalRange>& ranges);

/// Reads the fixed part of a head (RecordHeadSize bytes) and says how long
/// the whole head is, or nothing when it is not a head of this form.
std::optional<std::int64_t> HeadLength(const unsigned char* fixed);

/// Reads a whole head, of HeadLength bytes, when it is sound: its block
/// size is ours, and its ranges are block-aligned, lie in its file in
/// ascending order without overlapping, and together hold fewer blocks than
/// `most`; their sources, where recorded, are block-aligned and lie in the
/// file too.
std::optional<RecordHead> DecodeHead(const std::vector<unsigned char>& head, std::int64_t most);

/// Appends an old block that repeats `repeats` times.
void EncodeOldBlock(std::vector<unsigned char>& out, std::uint32_t repeats, const unsigned char* block);

/// The digests' part of a record, packed and padded.
std::vector<unsigned char> EncodeDigests(const std::vector<std::uint32_t>& digests);

/// The `count` digests that the `length` bytes from `bytes` on pack, when
/// they pack that many, no more and no fewer.
std::optional<std::vector<std::uint32_t>> DecodeDigests(const unsigned char* bytes, std::int64_t length,
                                                         std::int64_t count);

/// The packed digests of `count` blocks, handed out one at a time and never
/// unpacked whole: a record may claim more blocks than any file beside it
/// holds, and is compared with the file block by block.
class DigestCursor {
public:
    /// Nothing when `bytes` do not pack `count` digests, no more and no fewer.
    static std::optional<DigestCursor> Over(std::vector<unsigned char> bytes, std::int64_t count);

    /// The next block's digest; there must be one.
    std::uint32_t Next();

private:
    explicit DigestCursor(std::vector<unsigned char> bytes) : bytes_(std::move(bytes)) {}

    std::vector<unsigned char> bytes_;
    std::size_t at_ = 0;        // the next item
    std::uint32_t left_ = 0;    // digests of the current item still to hand out
    bool repeats_ = false;      // the current item is one digest repeated
    std::size_t payload_ = 0;   // where its next digest stands
};

/// How long the packed digests of `count` blocks that start at `bytes` are,
/// padded, reading no further than `length` bytes; nothing when they do not
/// pack that many within it.
std::optional<std::int64_t> PackedDigestsLength(const unsigned char* bytes, std::int64_t length, std::int64_t count);

/// The trailer of a record.
std::array<unsigned char, TrailerSize> EncodeTrailer(std::uint64_t checksum, std::int64_t length,
                                                     std::int64_t digestsLength, RecordState state);
std::array<unsigned char, 8> EncodeState(RecordState state);
/// A trailer, when its end mark stands.
std::optional<RecordTrailer> DecodeTrailer(const unsigned char* bytes);

/// The digest of one block: whether it still holds what a change wrote.
std::uint32_t BlockDigest(const unsigned char* block);
