/*
 * Answers questions about a plan from its block numbers and the file's size alone, reading no
 * blocks. A copy without a count is taken as one block throughout. InOrderOf returns indices into
 * the plan, leaving the copies where they are, and AnyNewRangesMeet needs such an order, sorted by
 * target.
 */
#include "index/plan/PlanRanges.h"

#include "index/BlockLayout.h"
#include "index/Messages.h"

#include <algorithm>

std::int64_t CopiesBlocks(const std::vector<PlannedCopy>& copies)
{
    std::int64_t blocks = 0;
    for (const PlannedCopy& copy : copies)
        blocks += copy.count.value_or(1);
    return blocks;
}

std::int64_t NewEnd(const PlannedCopy& copy)
{
    // Widened before the addition, so a target near the 32-bit limit cannot overflow.
    return std::int64_t{copy.target} + copy.count.value_or(1);
}

std::optional<std::string> PlaceRefusal(const PlannedCopy& copy, std::int64_t fileSize)
{
    const std::int32_t count = copy.count.value_or(1);
    // The source is tested first, so it is the one named when both ranges lie outside.
    for (const auto& [first, role] :
         {std::pair{copy.source, NumberRole::Source}, std::pair{copy.target, NumberRole::New}}) {
        if (RangeInFile(first, count, fileSize))
            continue;
        // A range that starts in the file and runs past its end says so.
        if (copy.count && NumberInFile(first, fileSize))
            return RangePastTheEndText(role, first, count, fileSize);
        return OutsideFileText(role, fileSize);
    }
    // With source 10, target 12 and count 3, the distance is -2 and the ranges overlap; with count
    // 2 they only touch.
    const std::int64_t apart = std::int64_t{copy.source} - copy.target;
    if (copy.count && apart < count && -apart < count)
        return RangesOverlapText;
    return std::nullopt;
}

std::vector<std::size_t> InOrderOf(const std::vector<PlannedCopy>& copies, std::int32_t PlannedCopy::*ranges)
{
    std::vector<std::size_t> order(copies.size());
    for (std::size_t at = 0; at < order.size(); ++at)
        order[at] = at;
    // Stable, so copies starting at the same number keep the plan's order.
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return copies[a].*ranges < copies[b].*ranges; });
    return order;
}

bool AnyNewRangesMeet(const std::vector<PlannedCopy>& copies, const std::vector<std::size_t>& inTargetOrder)
{
    for (std::size_t at = 1; at < inTargetOrder.size(); ++at) {
        if (NewEnd(copies[inTargetOrder[at - 1]]) > copies[inTargetOrder[at]].target)
            return true;
    }
    return false;
}
