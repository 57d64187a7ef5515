#pragma once

#include "index/BlockLayout.h"

#include <cstdint>
#include <string>

/// The largest number of blocks one range copy takes.
inline constexpr std::int32_t MostRangeBlocks = 1000000;

/// The memory a copy of `count` blocks holds: both ranges, a block's bytes
/// each.
constexpr std::int64_t RangeCopyMemory(std::int32_t count)
{
    return 2 * BlockSize * count;
}

/// Copies the blocks of `count` consecutive numbers from the source number on
/// onto those from the new number on, all or nothing, under one exclusive
/// hold of "Anim.idx".
///
/// Both texts are converted (source first); then, before anything is
/// written, the source range and the new range must lie wholly inside the
/// file, must not overlap, every source block must be in use and every new
/// block empty: the first check that fails is shown with ShowMessage and
/// nothing is written. Each range is read once. The copies are written and
/// flushed once; should a write or the flush fail, every new block gets its
/// previous bytes back before the error leaves. "Усё!" is shown after the
/// file is closed. Both ranges are held in memory while the copy runs
/// (RangeCopyMemory); where that memory cannot be had, nothing is read or
/// written.
///
/// Expects 1 <= count <= MostRangeBlocks.
/// @throws EFOpenError, EConvertError, EReadError, EWriteError, EOutOfMemory
void CopyRange(const std::string& sourceText, const std::string& newText, std::int32_t count);
