#pragma once

#include "platform/FileStream.h"

#include <cstdint>
#include <functional>
#include <vector>

/// Reads the `count` blocks from number `first` on, ChunkBlocks at a time,
/// into `chunk` (which it sizes), and hands each piece to `visit` with the
/// place of its first block in the stretch and its number of blocks, until
/// `visit` returns false. Returns whether every piece was visited. The
/// memory is one chunk's, whatever the stretch. Expects the stretch inside
/// the file. @throws EReadError
bool ReadInChunks(TFileStream& file, std::int32_t first, std::int64_t count, std::vector<unsigned char>& chunk,
                  const std::function<bool(std::int64_t place, std::int64_t blocks)>& visit);

/// Tells `visit` for each number from `from` to `to`, in order, whether its
/// block is in use, until `visit` returns false. Blocks are read many at a
/// time, each once: a scan of a large file costs about one read of it.
/// Expects every number of the stretch inside the file.
/// @throws EReadError
void ScanBlocks(TFileStream& file, std::int32_t from, std::int32_t to,
                const std::function<bool(std::int32_t number, bool inUse)>& visit);
