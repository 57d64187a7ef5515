#pragma once

#include <cstdint>
#include <optional>
#include <vector>

/// The first `count` numbers from `from` on that start `run` consecutive
/// empty blocks (1: every empty block), in increasing order, up to the end
/// of "Anim.idx"; fewer when the file has fewer. The runs listed do not
/// overlap, so that each can take a range copy of its own. A `from` whose
/// block is not inside the file is refused with ShowMessage, as map refuses
/// it, and nothing is returned. Opens the file exclusively and reads each
/// block at most once.
///
/// Expects run >= 1.
/// @throws EFOpenError, EReadError
std::optional<std::vector<std::int32_t>> FreeBlocks(std::int32_t from, std::int64_t count, std::int32_t run = 1);
