#pragma once

#include "index/BlockLayout.h"
#include "index/BlockScan.h"
#include "platform/Exception.h"
#include "platform/FileStream.h"

#include <algorithm>
#include <cstdint>

/// Reads blocks a window at a time, for requests that go up the file (a
/// plan's ranges taken in the order of the file) a few blocks apart: once a
/// request follows the last one, a whole chunk is read ahead and serves the
/// next ones, one read of 64 blocks instead of dozens of reads of one. A
/// request that does not follow reads its own blocks only. Reads at their
/// places: windows of one file may read it from several threads at once.
class BlockWindow {
public:
    BlockWindow(const TFileStream& file, std::int64_t fileSize) : file_(file), end_(LastNumber(fileSize) + 1) {}

    /// Hands `visit` the bytes of the `count` blocks from `first` on (inside
    /// the file), a chunk at a time, with the place of the piece's first
    /// block in the stretch, until it returns false. @throws EReadError
    template <typename Visitor>  // bool(std::int64_t place, std::int64_t blocks, const unsigned char* bytes)
    void Visit(std::int64_t first, std::int64_t count, const Visitor& visit)
    {
        if (count <= ChunkBlocks) {
            visit(0, count, Blocks(first, count));
            return;
        }
        blocks_ = 0;  // the chunk is read over
        ReadInChunks(file_, static_cast<std::int32_t>(first), count, chunk_,
                     [&](std::int64_t place, std::int64_t blocks) { return visit(place, blocks, chunk_.data()); });
    }

private:
    const unsigned char* Blocks(std::int64_t first, std::int64_t count)
    {
        if (first >= first_ && first + count <= first_ + blocks_)
            return chunk_.data() + (first - first_) * BlockSize;
        const bool onwards = blocks_ > 0 && first >= first_ && first < first_ + blocks_ + ChunkBlocks;
        if (onwards) {
            try {
                return Read(first, std::min(ChunkBlocks, end_ - first));
            } catch (const EReadError&) {
                // The blocks read ahead may be the ones that fail (a bad
                // sector past those asked for): only the asked-for count.
            }
        }
        return Read(first, count);
    }

    const unsigned char* Read(std::int64_t first, std::int64_t count)
    {
        blocks_ = 0;
        file_.ReadAt(BlockOffset(static_cast<std::int32_t>(first)), chunk_.data(), static_cast<std::size_t>(count * BlockSize));
        first_ = first;
        blocks_ = count;
        return chunk_.data();
    }

    const TFileStream& file_;
    std::int64_t end_;  // one past the file's last number
    Chunk chunk_;
    std::int64_t first_ = 0;
    std::int64_t blocks_ = 0;  // held in chunk_ from first_ on
};
