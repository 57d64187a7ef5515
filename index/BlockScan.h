#pragma once

#include "index/BlockLayout.h"
#include "platform/FileStream.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <new>

/// Room for ChunkBlocks blocks that starts on a memory page: the system
/// copies a file's bytes into such memory at full speed, and about half as
/// slowly again into memory that starts anywhere else.
class Chunk {
public:
    Chunk();
    unsigned char* data() const { return bytes_.get(); }
    static constexpr std::size_t Size = ChunkBlocks * BlockSize;

private:
    static constexpr std::align_val_t Page{4096};
    struct Free {
        void operator()(unsigned char* bytes) const { ::operator delete[](bytes, Page); }
    };
    std::unique_ptr<unsigned char[], Free> bytes_;
};

/// Reads the `count` blocks from number `first` on, ChunkBlocks at a time,
/// into `chunk`, and hands each piece to `visit` with the
/// place of its first block in the stretch and its number of blocks, until
/// `visit` returns false. Returns whether every piece was visited. The
/// memory is one chunk's, whatever the stretch. Reads at their places, so
/// that other threads may read the file meanwhile. Expects the stretch
/// inside the file. @throws EReadError
bool ReadInChunks(const TFileStream& file, std::int32_t first, std::int64_t count, const Chunk& chunk,
                  const std::function<bool(std::int64_t place, std::int64_t blocks)>& visit);

/// Tells `visit` for each number from `from` to `to`, in order, whether its
/// block is in use, until `visit` returns false. Blocks are read many at a
/// time, each once: a scan of a large file costs about one read of it.
/// Expects every number of the stretch inside the file.
/// @throws EReadError
void ScanBlocks(TFileStream& file, std::int32_t from, std::int32_t to,
                const std::function<bool(std::int32_t number, bool inUse)>& visit);
