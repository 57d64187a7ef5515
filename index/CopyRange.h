#pragma once

#include "index/BlockLayout.h"

#include <cstdint>
#include <string>

/// The largest number of blocks one range copy takes.
inline constexpr std::int32_t MostRangeBlocks = 1000000;

/// The most blocks a range copy from `source` on onto `target` on can take
/// in a file of `fileSize` bytes: as many as lie inside the file from the
/// greater of the two on, at most MostRangeBlocks; 0 when either number's
/// block is not wholly inside the file.
std::int32_t MostBlocksThatFit(std::int32_t source, std::int32_t target, std::int64_t fileSize);

/// Copies the blocks of `count` consecutive numbers from the source number on
/// onto those from the new number on, all or nothing, under one exclusive
/// hold of "Anim.idx".
///
/// Both texts are converted (source first); then, before anything is
/// written, the source range and the new range must lie wholly inside the
/// file, must not overlap, every source block must be in use and every new
/// block empty: the first check that fails is shown with ShowMessage and
/// nothing is written. The new range's old bytes go to a record of the
/// history as it is checked; then the copies are written and flushed once,
/// and the record is marked made. Should a read, a write or the flush fail, every new block gets
/// its previous bytes back before the error leaves; should the process or
/// the machine stop, the next open does that. "Усё!" is shown after the
/// file is closed. The ranges are read and written ChunkBlocks at a time:
/// the memory stays the same whatever the range.
///
/// Expects 1 <= count <= MostRangeBlocks.
/// @throws EFOpenError, EFCreateError, EConvertError, EReadError, EWriteError
void CopyRange(const std::string& sourceText, const std::string& newText, std::int32_t count);
