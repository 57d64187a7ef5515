#pragma once

#include <cstdint>
#include <optional>
#include <vector>

/// Which blocks of a stretch of consecutive numbers are in use.
struct BlockMap {
    std::int32_t from = 0;
    std::int32_t to = -1;    // below `from` when none was read
    std::vector<bool> used;  // one for each number from `from` to `to`
};

/// Reads whether the blocks of the numbers from `from` (the first block
/// when not given) to `to` (the last whole block of the file when not given)
/// are in use, holding "Anim.idx" exclusively and reading each block once.
///
/// A `from` outside the file is refused with the source number's text, a
/// `to` outside it with the new number's, with ShowMessage; nothing is
/// returned then. A `from` above `to` reads nothing: the map comes back
/// with `to` below `from`.
///
/// @throws EFOpenError, EReadError
std::optional<BlockMap> ReadBlockMap(std::optional<std::int32_t> from, std::optional<std::int32_t> to);
