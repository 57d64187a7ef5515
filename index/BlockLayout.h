#pragma once

#include <cstdint>
#include <limits>

// "Anim.idx" is a flat array of 12-byte entries with no header, addressed in
// blocks of 175 consecutive entries. Block number N starts at entry
// (N - 400) * 175 + 35000, so number 200 is the start of the file.

inline constexpr std::int64_t EntrySize = 12;
inline constexpr std::int64_t BlockEntries = 175;
inline constexpr std::int64_t BlockSize = EntrySize * BlockEntries;

/// How many blocks the range routines read at once (134 KB): the memory they
/// take stays the same whatever the range, and a chunk read is still in the
/// processor's cache when it is checked (chunks of 2.1 MB made a range copy
/// half as slow again).
inline constexpr std::int64_t ChunkBlocks = 64;

/// The first field of an empty entry (bytes FF FF FF FF).
inline constexpr std::int32_t EmptyMark = -1;

inline constexpr std::int32_t BaseNumber = 400;
inline constexpr std::int64_t BaseEntry = 35000;

/// The lowest number whose block lies inside the file.
inline constexpr std::int32_t FirstNumber =
    static_cast<std::int32_t>(BaseNumber - BaseEntry / BlockEntries);

/// Byte offset of block `number`; negative below FirstNumber. Computed in
/// 64 bits so that no number wraps onto another's block.
constexpr std::int64_t BlockOffset(std::int32_t number)
{
    const std::int64_t entry = (std::int64_t{number} - BaseNumber) * BlockEntries + BaseEntry;
    return entry * EntrySize;
}

/// The number of the block that starts at byte `offset`, which is a block's
/// start.
constexpr std::int64_t BlockNumberAt(std::int64_t offset)
{
    return (offset - BlockOffset(0)) / BlockSize;
}

/// The highest number whose whole block fits in a file of `fileSize` bytes;
/// below FirstNumber when the file holds no whole block.
constexpr std::int64_t LastNumber(std::int64_t fileSize)
{
    return (fileSize - BlockSize - BlockOffset(0)) / BlockSize;
}

/// The highest number that can be typed (a 32-bit one) whose whole block fits
/// in a file of `fileSize` bytes: past 4 TiB the file's last block has a
/// number no one can type. Below FirstNumber when the file holds no whole
/// block.
constexpr std::int32_t LastTypedNumber(std::int64_t fileSize)
{
    const std::int64_t last = LastNumber(fileSize);
    return static_cast<std::int32_t>(last < std::numeric_limits<std::int32_t>::max()
                                         ? last
                                         : std::numeric_limits<std::int32_t>::max());
}

/// Whether the blocks of `count` numbers from `first` on all lie inside a
/// file of `fileSize` bytes and can be named by a typed (32-bit) number.
/// In 64 bits, so that no range wraps around.
constexpr bool RangeInFile(std::int64_t first, std::int64_t count, std::int64_t fileSize)
{
    const std::int64_t last = first + count - 1;
    return first >= FirstNumber && last <= LastTypedNumber(fileSize);
}

/// Whether the whole block of `number` lies inside a file of `fileSize` bytes.
constexpr bool NumberInFile(std::int32_t number, std::int64_t fileSize)
{
    return RangeInFile(number, 1, fileSize);
}

/// The first field of an entry: a signed little-endian 32-bit integer.
constexpr std::int32_t FirstField(const unsigned char* entry)
{
    const std::uint32_t bits = std::uint32_t{entry[0]} | std::uint32_t{entry[1]} << 8 |
                               std::uint32_t{entry[2]} << 16 | std::uint32_t{entry[3]} << 24;
    return static_cast<std::int32_t>(bits);
}

/// Whether an entry is in use: its first field is anything but EmptyMark.
constexpr bool EntryInUse(const unsigned char* entry)
{
    return FirstField(entry) != EmptyMark;
}

/// Eight bytes taken as a little-endian 64-bit integer.
constexpr std::uint64_t Word64(const unsigned char* bytes)
{
    std::uint64_t word = 0;
    for (int i = 7; i >= 0; --i)
        word = word << 8 | bytes[i];
    return word;
}

/// Whether a whole block, held in memory, has an entry in use.
constexpr bool BlockBytesInUse(const unsigned char* block)
{
    // A block is empty only when every first field is all ones. Two entries
    // are 24 bytes, three 8-byte words: the even entry's first field is the
    // low half of the first word, the odd one's the high half of the second.
    // The two are ANDed apart, each into its own word, and 35 entries at a
    // time with no branch between: an empty block, the slow case, goes at
    // memory speed, and a used one is mostly told by its first 35 entries.
    constexpr std::int64_t Group = 35;
    static_assert(BlockEntries % Group == 0 && Group % 2 == 1);
    constexpr std::uint64_t Low = 0x00000000FFFFFFFF;
    constexpr std::uint64_t High = 0xFFFFFFFF00000000;
    for (std::int64_t first = 0; first < BlockEntries; first += Group) {
        const unsigned char* pair = block + first * EntrySize;
        std::uint64_t even = ~std::uint64_t{0};
        std::uint64_t odd = ~std::uint64_t{0};
        for (std::int64_t i = 0; i < Group / 2; ++i, pair += 2 * EntrySize) {
            even &= Word64(pair);
            odd &= Word64(pair + 8);
        }
        // The group's last entry, even, has no odd one beside it.
        even &= Word64(pair) | High;
        if (((even | High) & (odd | Low)) != ~std::uint64_t{0})
            return true;
    }
    return false;
}
