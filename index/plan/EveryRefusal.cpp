#include "index/CopyPlan.h"

#include "index/BlockInUse.h"
#include "index/BlockLayout.h"
#include "index/BlockScan.h"
#include "index/Messages.h"
#include "index/plan/PlanRanges.h"
#include "platform/InterruptHold.h"

#include <iterator>
#include <map>

std::vector<PlanRefusal> EveryRefusal(TFileStream& file, const std::vector<PlannedCopy>& copies, bool nameEveryBlock)
{
    const std::int64_t fileSize = file.Size();
    // The new ranges of the copies made so far, by first block: one past
    // their last, and the copy. They never meet, as each was empty.
    std::map<std::int64_t, std::pair<std::int64_t, std::size_t>> filled;
    const auto filler = [&](std::int64_t number) -> std::optional<std::size_t> {
        auto after = filled.upper_bound(number);
        if (after == filled.begin() || number >= std::prev(after)->second.first)
            return std::nullopt;
        return std::prev(after)->second.second;
    };
    // The first of the `count` blocks from `first` on whose being in use,
    // in the file or filled, is `inUse`; -1 for none.
    const Chunk chunk;
    const auto firstWhere = [&](std::int32_t first, std::int64_t count, bool inUse) {
        std::int64_t found = -1;
        ReadInChunks(file, first, count, chunk, [&](std::int64_t place, std::int64_t blocks) {
            for (std::int64_t i = 0; i < blocks && found < 0; ++i) {
                const std::int64_t number = first + place + i;
                if ((filler(number) || BlockBytesInUse(chunk.data() + i * BlockSize)) == inUse)
                    found = number;
            }
            return found < 0;
        });
        return found;
    };
    std::vector<PlanRefusal> refusals;
    for (std::size_t at = 0; at < copies.size(); ++at) {
        InterruptionPoint();
        const PlannedCopy& copy = copies[at];
        const std::int32_t count = copy.count.value_or(1);
        const bool named = copy.count || nameEveryBlock;
        if (auto place = PlaceRefusal(copy, fileSize)) {
            refusals.push_back({at, std::move(*place)});
            continue;
        }
        if (const std::int64_t empty = firstWhere(copy.source, count, false); empty >= 0) {
            refusals.push_back({at, named ? SourceBlockEmptyText(empty) : SourceEmptyText});
            continue;
        }
        if (const std::int64_t used = firstWhere(copy.target, count, true); used >= 0) {
            refusals.push_back({at, named ? NewBlockInUseText(used) : NewInUseText, filler(used)});
            continue;
        }
        filled[copy.target] = {NewEnd(copy), at};
    }
    return refusals;
}
