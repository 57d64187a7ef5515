#pragma once

#include <cstddef>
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

/// A run of empty blocks: its first number and how many there are.
struct FreeRun {
    std::int32_t start = 0;
    std::int32_t length = 0;
};

/// What a look for room found: the first runs of empty blocks from the
/// number `from` on, how many more runs follow them, and the longest run of
/// the whole file (length 0: every block is in use).
struct FreeRunsFound {
    std::int32_t from = 0;
    std::vector<FreeRun> runs;
    std::int64_t more = 0;
    FreeRun longest;
};

/// The first `most` runs of empty blocks from `from` on, up to the end of
/// "Anim.idx" (a run that began before `from` counted from `from`), and the
/// longest run of the whole file; from the first block when `from` is none
/// or its block is not inside the file. Opens the file held shared and reads
/// each block once.
/// @throws EFOpenError, EReadError
FreeRunsFound FreeRuns(std::optional<std::int32_t> from, std::size_t most);
