#include "index/plan/PlanMaking.h"

#include "index/BlockLayout.h"
#include "index/BlockScan.h"
#include "index/plan/BlockWindow.h"
#include "index/plan/PlanRanges.h"
#include "platform/LargeBuffer.h"

#include <algorithm>

namespace {

// How many blocks the system copies inside the file in one call (just under
// its 8 MiB): a range is copied in such pieces, its progress told after each.
constexpr std::int64_t CopyPieceBlocks = (8 << 20) / BlockSize;

// The `count` blocks from number `source` on, copied onto those from
// `target` on.
struct Stretch {
    std::int32_t source = 0;
    std::int32_t target = 0;
    std::int64_t count = 0;
};

// Copies the `count` blocks from number `source` on onto those from
// `target` on, inside the file, a piece at a time, telling `made` of each.
void CopyInside(TFileStream& file, const Stretch& stretch, const Chunk& chunk, const Made& made)
{
    for (std::int64_t done = 0; done < stretch.count;) {
        const std::int64_t piece = std::min(stretch.count - done, CopyPieceBlocks);
        file.CopyWithin(BlockOffset(stretch.source) + done * BlockSize, BlockOffset(stretch.target) + done * BlockSize,
                        static_cast<std::size_t>(piece * BlockSize), {chunk.data(), Chunk::Size});
        done += piece;
        made(piece);
    }
}

} // namespace

void MakeInPlanOrder(TFileStream& file, const std::vector<PlannedCopy>& copies, const Made& made)
{
    const Chunk chunk;
    for (const PlannedCopy& copy : copies)
        CopyInside(file, {copy.source, copy.target, copy.count.value_or(1)}, chunk, made);
}

void MakeInTargetOrder(TFileStream& file, const std::vector<PlannedCopy>& copies,
                       const std::vector<std::size_t>& inTargetOrder, const Made& made)
{
    // Everything the writing needs is taken before its first byte changes
    // the file: memory running out then changes nothing.
    const Chunk chunk;
    BlockWindow sources(file, file.Size());
    const LargeBuffer gathered(static_cast<std::size_t>(std::min(CopyPieceBlocks, CopiesBlocks(copies)) * BlockSize));
    std::vector<Stretch> pending;  // new ranges one after another
    pending.reserve(inTargetOrder.size());
    std::int64_t pendingCount = 0;
    const auto writePending = [&] {
        if (pending.size() == 1) {
            CopyInside(file, pending.front(), chunk, made);
        } else if (!pending.empty()) {
            const std::int32_t first = pending.front().target;
            std::sort(pending.begin(), pending.end(),
                      [](const Stretch& a, const Stretch& b) { return a.source < b.source; });
            for (const Stretch& stretch : pending) {
                sources.Visit(stretch.source, stretch.count,
                              [&](std::int64_t place, std::int64_t blocks, const unsigned char* bytes) {
                                  std::copy_n(bytes, blocks * BlockSize,
                                              gathered.data() + (stretch.target - first + place) * BlockSize);
                                  return true;
                              });
            }
            file.Seek(BlockOffset(first));
            file.WriteBuffer(gathered.data(), static_cast<std::size_t>(pendingCount * BlockSize));
            made(pendingCount);
        }
        pending.clear();
        pendingCount = 0;
    };
    for (std::size_t at = 0; at < inTargetOrder.size();) {
        const PlannedCopy& first = copies[inTargetOrder[at]];
        Stretch stretch{first.source, first.target, first.count.value_or(1)};
        for (++at; at < inTargetOrder.size(); ++at) {
            const PlannedCopy& next = copies[inTargetOrder[at]];
            if (next.source != stretch.source + stretch.count || next.target != stretch.target + stretch.count)
                break;
            stretch.count += next.count.value_or(1);
        }
        if (stretch.count >= ChunkBlocks) {
            writePending();
            CopyInside(file, stretch, chunk, made);
            continue;
        }
        const bool follows = !pending.empty() && pending.back().target + pending.back().count == stretch.target;
        if (!follows || pendingCount + stretch.count > CopyPieceBlocks)
            writePending();
        pending.push_back(stretch);
        pendingCount += stretch.count;
    }
    writePending();
}
