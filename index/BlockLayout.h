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

/// Whether a whole block, held in memory, has an entry in use.
constexpr bool BlockBytesInUse(const unsigned char* block)
{
    // Every first field is taken, with no early way out: a block is empty
    // only when all of them are all ones, and a loop without branches runs
    // through the empty blocks, the slow case, at memory speed.
    std::uint32_t all = 0xFFFFFFFF;
    for (std::int64_t entry = 0; entry < BlockEntries; ++entry)
        all &= static_cast<std::uint32_t>(FirstField(block + entry * EntrySize));
    return all != static_cast<std::uint32_t>(EmptyMark);
}
