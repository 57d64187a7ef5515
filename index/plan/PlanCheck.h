#pragma once

#include "index/CopyPlan.h"
#include "platform/FileStream.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

/// The digests of the blocks each copy of a plan writes, in its order.
using CopyDigests = std::vector<std::vector<std::uint32_t>>;

/// Checks `copies` in order, as if each were made before the next is checked,
/// and returns the first refused. The blocks are read in the order of the
/// file, not of the plan: every source range, whose blocks' digests go to
/// `digests` when it is given, and every new range, each new range's old
/// bytes handed to `journal` as they are read, in `inTargetOrder`. A long
/// plan's new ranges are read on a thread of their own while its sources
/// are, so `journal` may be called there; a short one's after the sources.
/// `chained` tells whether a copy reads blocks that an earlier one fills. Only the
/// copies that can decide the answer are read: none from the first refused
/// by its numbers on, none from the first whose new range meets an earlier
/// one's on (but that one's own), and no new range from the first refused by
/// its source on. A read that fails is the answer only where one thread,
/// reading the sources and then the new ranges, would meet it. A request to
/// stop (InterruptWatch) stops both threads at their next chunk.
/// @throws EReadError, EInterrupted
std::optional<PlanRefusal> CheckPlan(TFileStream& file, const std::vector<PlannedCopy>& copies,
                                     const std::vector<std::size_t>& inTargetOrder,
                                     const std::function<void(const unsigned char* blocks, std::int64_t count)>& journal,
                                     bool& chained, CopyDigests* digests);
