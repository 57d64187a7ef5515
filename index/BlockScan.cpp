/*
 * Walks a stretch of blocks through one reused buffer: ReadInChunks reads a piece and hands it
 * over, and ScanBlocks splits that piece into one call a number. A false from the visitor ends the
 * walk before another read.
 */
#include "index/BlockScan.h"

#include "index/BlockLayout.h"

#include <algorithm>

Chunk::Chunk() : bytes_(static_cast<unsigned char*>(::operator new[](Size, Page))) {}

bool ReadInChunks(const TFileStream& file, std::int32_t first, std::int64_t count, const Chunk& chunk,
                  const std::function<bool(std::int64_t place, std::int64_t blocks)>& visit)
{
    for (std::int64_t place = 0; place < count;) {
        // The last piece may be short: 150 blocks are read as 64, 64 and 22.
        const std::int64_t blocks = std::min(ChunkBlocks, count - place);
        file.ReadAt(BlockOffset(first) + place * BlockSize, chunk.data(), static_cast<std::size_t>(blocks * BlockSize));
        if (!visit(place, blocks))
            return false;
        place += blocks;
    }
    return true;
}

void ScanBlocks(TFileStream& file, std::int32_t from, std::int32_t to,
                const std::function<bool(std::int32_t number, bool inUse)>& visit)
{
    const Chunk chunk;
    // Widened to 64 bits before subtracting, so no pair of ends overflows; a `from` above `to`
    // gives a count below one and nothing is read.
    ReadInChunks(file, from, std::int64_t{to} - from + 1, chunk, [&](std::int64_t place, std::int64_t blocks) {
        for (std::int64_t i = 0; i < blocks; ++i) {
            if (!visit(static_cast<std::int32_t>(from + place + i), BlockBytesInUse(chunk.data() + i * BlockSize)))
                return false;
        }
        return true;
    });
}
