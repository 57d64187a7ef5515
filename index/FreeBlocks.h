#pragma once

#include <cstdint>
#include <optional>
#include <vector>

/// What a look for empty blocks found: the numbers that start the runs, and
/// where it looked; and, for a user who found too few, the longest run of
/// empty blocks it saw (length 0: none was empty) and where that starts.
struct FreeFound {
    std::vector<std::int32_t> starts;
    std::int32_t last = 0;  // the last number looked at
    std::int32_t longest = 0;
    std::int32_t longestStart = 0;
};

/// The first `count` numbers from `from` on that start `run` consecutive
/// empty blocks (1: every empty block), in increasing order, up to the end
/// of "Anim.idx"; fewer when the file has fewer. The runs listed do not
/// overlap, so that each can take a range copy of its own. A `from` whose
/// block is not inside the file is refused with ShowMessage, as map refuses
/// it, and nothing is returned. Opens the file held shared and reads each
/// block at most once.
///
/// Expects run >= 1.
/// @throws EFOpenError, EReadError
std::optional<FreeFound> FreeBlocks(std::int32_t from, std::int64_t count, std::int32_t run = 1);
