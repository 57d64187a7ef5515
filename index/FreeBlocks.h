#pragma once

#include <cstdint>
#include <vector>

/// The first `count` numbers from `from` on whose blocks are empty, in
/// increasing order, up to the end of "Anim.idx"; fewer when the file has
/// fewer. Numbers below the first block start at the first block. Opens the
/// file exclusively and reads each block at most once.
///
/// @throws EFOpenError, EReadError
std::vector<std::int32_t> FreeBlocks(std::int32_t from, std::int64_t count);
