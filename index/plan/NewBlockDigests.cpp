/*
 * Turns the digests of each copy's source blocks into one list of the digests of the blocks
 * written, in target order, first settling chained copies in place; the caller's `digests` may be
 * changed or moved from.
 */
#include "index/plan/NewBlockDigests.h"

#include "index/plan/PlanRanges.h"

std::vector<std::uint32_t> NewBlockDigests(const std::vector<PlannedCopy>& copies,
                                           const std::vector<std::size_t>& inTargetOrder, bool chained,
                                           CopyDigests& digests)
{
    if (chained) {
        const NewRanges fillers(copies, inTargetOrder, copies.size());
        for (std::size_t at = 0; at < copies.size(); ++at) {
            for (std::size_t i = 0; i < digests[at].size(); ++i) {
                const std::int64_t number = copies[at].source + static_cast<std::int64_t>(i);
                const std::optional<std::size_t> filler = fillers.Filling(number);
                // Only a copy earlier in the plan has filled the block by then, and its digests
                // are already settled, so one lookup is enough: with 10 to 20, then 20 to 30,
                // block 30 gets block 10's digest.
                if (filler && *filler < at)
                    digests[at][i] = digests[*filler][static_cast<std::size_t>(number - copies[*filler].target)];
            }
        }
    }
    // One copy's are its source's, as they are.
    if (inTargetOrder.size() == 1)
        return std::move(digests[inTargetOrder.front()]);
    std::vector<std::uint32_t> inOrder;
    inOrder.reserve(static_cast<std::size_t>(CopiesBlocks(copies)));
    for (const std::size_t at : inTargetOrder)
        inOrder.insert(inOrder.end(), digests[at].begin(), digests[at].end());
    return inOrder;
}
