#pragma once

#include "index/CopyPlan.h"
#include "platform/FileStream.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

// Writing a plan's copies that were checked: one after another, or gathered
// in the order of their new ranges.

/// Told of each piece of blocks made.
using Made = std::function<void(std::int64_t blocks)>;

/// Makes `copies` one after another, in the plan's order.
void MakeInPlanOrder(TFileStream& file, const std::vector<PlannedCopy>& copies, const Made& made);

/// Makes `copies`, none of which reads a block another fills, in the order
/// of their new ranges, `inTargetOrder`. Copies whose sources and new ranges
/// both follow one another are one stretch, copied inside the file as a range
/// is. Short stretches whose new ranges follow one another (a plan of single
/// copies onto a run of blocks, in any order) are gathered in memory, their
/// sources read a window at a time, and written at once, a piece at a time:
/// one read of many blocks and one write instead of a call for each copy.
void MakeInTargetOrder(TFileStream& file, const std::vector<PlannedCopy>& copies,
                       const std::vector<std::size_t>& inTargetOrder, const Made& made);
