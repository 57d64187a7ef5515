#include "index/CopyPlan.h"

#include "index/BlockLayout.h"
#include "index/BlockScan.h"
#include "index/history/JournalWriter.h"
#include "index/JournaledWrite.h"
#include "index/Messages.h"
#include "index/OpenIndexFile.h"
#include "platform/Exception.h"
#include "platform/InterruptHold.h"
#include "platform/LargeBuffer.h"
#include "platform/ShowMessage.h"

#include <algorithm>
#include <functional>
#include <iterator>
#include <map>

namespace {

// The blocks of all `copies`.
std::int64_t BlocksOf(const std::vector<PlannedCopy>& copies)
{
    std::int64_t blocks = 0;
    for (const PlannedCopy& copy : copies)
        blocks += copy.count.value_or(1);
    return blocks;
}

// One past the last number of the new range of `copy`.
std::int64_t NewEnd(const PlannedCopy& copy)
{
    return std::int64_t{copy.target} + copy.count.value_or(1);
}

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

// Told of each piece of blocks made.
using Made = std::function<void(std::int64_t blocks)>;

// The new blocks that a plan's copies fill, added in the plan's order, as
// runs of numbers: the first → one past the last; for the first copy whose
// new range meets an earlier one's. The runs added so far do not overlap.
class FilledBlocks {
public:
    void Add(std::int64_t first, std::int64_t count) { runs_[first] = first + count; }

    /// The first filled number of the `count` from `first` on, if any.
    std::optional<std::int64_t> FirstIn(std::int64_t first, std::int64_t count) const
    {
        const auto next = runs_.upper_bound(first);
        if (next != runs_.begin() && std::prev(next)->second > first)
            return first;
        if (next != runs_.end() && next->first < first + count)
            return next->first;
        return std::nullopt;
    }

private:
    std::map<std::int64_t, std::int64_t> runs_;
};

// The new ranges of a plan's first copies, none overlapping another, for
// the copy that fills a block.
class NewRanges {
public:
    NewRanges(const std::vector<PlannedCopy>& copies, const std::vector<std::size_t>& inTargetOrder, std::size_t count)
        : copies_(copies)
    {
        std::copy_if(inTargetOrder.begin(), inTargetOrder.end(), std::back_inserter(order_),
                     [&](std::size_t copy) { return copy < count; });
    }

    /// The copy whose new range holds `number`, if any.
    std::optional<std::size_t> Filling(std::int64_t number) const
    {
        const auto next = std::upper_bound(order_.begin(), order_.end(), number,
                                           [&](std::int64_t n, std::size_t copy) { return n < copies_[copy].target; });
        if (next == order_.begin())
            return std::nullopt;
        if (number >= NewEnd(copies_[*std::prev(next)]))
            return std::nullopt;
        return *std::prev(next);
    }

    /// One past the last number of the new range of `copy`.
    std::int64_t EndOf(std::size_t copy) const { return NewEnd(copies_[copy]); }

private:
    const std::vector<PlannedCopy>& copies_;
    std::vector<std::size_t> order_;
};

// Reads blocks a window at a time, for requests that go up the file (a
// plan's ranges taken in the order of the file) a few blocks apart: once a
// request follows the last one, a whole chunk is read ahead and serves the
// next ones, one read of 64 blocks instead of dozens of reads of one. A
// request that does not follow reads its own blocks only.
class BlockWindow {
public:
    BlockWindow(TFileStream& file, std::int64_t fileSize) : file_(file), end_(LastNumber(fileSize) + 1) {}

    /// Hands `visit` the bytes of the `count` blocks from `first` on (inside
    /// the file), a chunk at a time, with the place of the piece's first
    /// block in the stretch, until it returns false. @throws EReadError
    template <typename Visitor>  // bool(std::int64_t place, std::int64_t blocks, const unsigned char* bytes)
    void Visit(std::int64_t first, std::int64_t count, const Visitor& visit)
    {
        if (count <= ChunkBlocks) {
            visit(0, count, Blocks(first, count));
            return;
        }
        blocks_ = 0;  // the chunk is read over
        ReadInChunks(file_, static_cast<std::int32_t>(first), count, chunk_,
                     [&](std::int64_t place, std::int64_t blocks) { return visit(place, blocks, chunk_.data()); });
    }

private:
    const unsigned char* Blocks(std::int64_t first, std::int64_t count)
    {
        if (first >= first_ && first + count <= first_ + blocks_)
            return chunk_.data() + (first - first_) * BlockSize;
        const bool onwards = blocks_ > 0 && first >= first_ && first < first_ + blocks_ + ChunkBlocks;
        if (onwards) {
            try {
                return Read(first, std::min(ChunkBlocks, end_ - first));
            } catch (const EReadError&) {
                // The blocks read ahead may be the ones that fail (a bad
                // sector past those asked for): only the asked-for count.
            }
        }
        return Read(first, count);
    }

    const unsigned char* Read(std::int64_t first, std::int64_t count)
    {
        blocks_ = 0;
        file_.Seek(BlockOffset(static_cast<std::int32_t>(first)));
        file_.ReadBuffer(chunk_.data(), static_cast<std::size_t>(count * BlockSize));
        first_ = first;
        blocks_ = count;
        return chunk_.data();
    }

    TFileStream& file_;
    std::int64_t end_;  // one past the file's last number
    Chunk chunk_;
    std::int64_t first_ = 0;
    std::int64_t blocks_ = 0;  // held in chunk_ from first_ on
};

// The refusal of `copy` that its numbers alone give: a range outside the
// file, or a range that overlaps its source.
std::optional<std::string> PlaceRefusal(const PlannedCopy& copy, std::int64_t fileSize)
{
    const std::int32_t count = copy.count.value_or(1);
    for (const auto& [first, role] :
         {std::pair{copy.source, NumberRole::Source}, std::pair{copy.target, NumberRole::New}}) {
        if (RangeInFile(first, count, fileSize))
            continue;
        // A range that starts in the file and runs past its end says so.
        if (copy.count && NumberInFile(first, fileSize))
            return RangePastTheEndText(role, first, count, fileSize);
        return OutsideFileText(role, fileSize);
    }
    const std::int64_t apart = std::int64_t{copy.source} - copy.target;
    if (copy.count && apart < count && -apart < count)
        return RangesOverlapText;
    return std::nullopt;
}

// The places of `copies` in the order of the file of their `ranges`.
std::vector<std::size_t> InOrderOf(const std::vector<PlannedCopy>& copies, std::int32_t PlannedCopy::*ranges)
{
    std::vector<std::size_t> order(copies.size());
    for (std::size_t at = 0; at < order.size(); ++at)
        order[at] = at;
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return copies[a].*ranges < copies[b].*ranges; });
    return order;
}

// Whether any two of the new ranges of `copies` meet; when two do, the
// first of them meets the one that follows it in `inTargetOrder`, so a look
// at neighbours tells.
bool AnyNewRangesMeet(const std::vector<PlannedCopy>& copies, const std::vector<std::size_t>& inTargetOrder)
{
    for (std::size_t at = 1; at < inTargetOrder.size(); ++at) {
        if (NewEnd(copies[inTargetOrder[at - 1]]) > copies[inTargetOrder[at]].target)
            return true;
    }
    return false;
}

// What the reads found of one copy: the first of its source blocks that is
// neither in use nor filled by an earlier copy, the first of its new blocks
// in use in the file; -1 for none.
struct Findings {
    std::int64_t emptySource = -1;
    std::int64_t usedNew = -1;
};

// The digests of the blocks each copy of a plan writes, in its order.
using CopyDigests = std::vector<std::vector<std::uint32_t>>;

// Checks `copies` in order, as if each were made before the next is checked,
// and returns the first refused. The blocks are read in the order of the
// file, not of the plan: first every source range, whose blocks' digests go
// to `digests` when it is given, then every new range, each new range's old
// bytes handed to `journal` as they are read, in `inTargetOrder`. `chained`
// tells whether a copy reads blocks that an earlier one fills. Only the
// copies that can decide the answer are read: none from the first refused
// by its numbers on, none from the first whose new range meets an earlier
// one's on (but that one's own), and no new range from the first refused by
// its source on.
std::optional<PlanRefusal> Check(TFileStream& file, const std::vector<PlannedCopy>& copies,
                                 const std::vector<std::size_t>& inTargetOrder,
                                 const std::function<void(const unsigned char* blocks, std::int64_t count)>& journal,
                                 bool& chained, CopyDigests* digests)
{
    // A check before a change (the one that wants the digests) is the first
    // of two stages.
    const ProgressStage stage{"checking", 1, digests ? 2 : 1};
    const std::int64_t fileSize = file.Size();
    chained = false;
    std::size_t readable = 0;
    std::optional<std::string> placeRefusal;
    std::optional<std::int64_t> overlap;  // the first number of copies[readable - 1] filled before it
    const bool meet = AnyNewRangesMeet(copies, inTargetOrder);
    FilledBlocks filled;
    for (; readable < copies.size(); ++readable) {
        const PlannedCopy& copy = copies[readable];
        if ((placeRefusal = PlaceRefusal(copy, fileSize)))
            break;
        if (!meet)
            continue;
        if ((overlap = filled.FirstIn(copy.target, copy.count.value_or(1)))) {
            ++readable;
            break;
        }
        filled.Add(copy.target, copy.count.value_or(1));
    }

    std::vector<Findings> found(readable);
    const NewRanges fillers(copies, inTargetOrder, overlap ? readable - 1 : readable);
    // Both ranges of every copy are read: each block read is half a block
    // checked.
    const std::int64_t total = BlocksOf(copies);
    std::int64_t read = 0;
    BlockWindow window(file, fileSize);
    std::size_t firstEmptySource = readable;
    for (const std::size_t at : InOrderOf(copies, &PlannedCopy::source)) {
        if (at >= readable)
            continue;
        const PlannedCopy& copy = copies[at];
        std::int64_t filledUpTo = copy.source;
        if (digests)
            (*digests)[at].resize(static_cast<std::size_t>(copy.count.value_or(1)));
        const auto visit = [&](std::int64_t place, std::int64_t blocks, const unsigned char* bytes) {
            for (std::int64_t i = 0; i < blocks; ++i) {
                const std::int64_t number = copy.source + place + i;
                if (digests)
                    (*digests)[at][static_cast<std::size_t>(place + i)] = BlockDigest(bytes + i * BlockSize);
                if (number < filledUpTo || BlockBytesInUse(bytes + i * BlockSize))
                    continue;
                const std::optional<std::size_t> filler = fillers.Filling(number);
                if (!filler || *filler >= at) {
                    found[at].emptySource = number;
                    firstEmptySource = std::min(firstEmptySource, at);
                    return false;
                }
                filledUpTo = fillers.EndOf(*filler);
                chained = true;
            }
            read += blocks;
            ShowProgress(stage, read / 2, total);
            return true;
        };
        window.Visit(copy.source, copy.count.value_or(1), visit);
    }

    for (const std::size_t at : inTargetOrder) {
        if (at >= firstEmptySource)
            continue;
        const PlannedCopy& copy = copies[at];
        const auto visit = [&](std::int64_t place, std::int64_t blocks, const unsigned char* bytes) {
            for (std::int64_t i = 0; i < blocks; ++i) {
                if (BlockBytesInUse(bytes + i * BlockSize)) {
                    found[at].usedNew = copy.target + place + i;
                    return false;
                }
            }
            journal(bytes, blocks);
            read += blocks;
            ShowProgress(stage, read / 2, total);
            return true;
        };
        window.Visit(copy.target, copy.count.value_or(1), visit);
    }

    for (std::size_t at = 0; at < readable; ++at) {
        const PlannedCopy& copy = copies[at];
        if (found[at].emptySource >= 0)
            return PlanRefusal{at, copy.count ? SourceBlockEmptyText(found[at].emptySource) : SourceEmptyText};
        std::int64_t usedNew = found[at].usedNew;
        if (at + 1 == readable && overlap && (usedNew < 0 || *overlap < usedNew))
            usedNew = *overlap;
        if (usedNew >= 0)
            return PlanRefusal{at, copy.count ? NewBlockInUseText(usedNew) : NewInUseText};
    }
    if (placeRefusal)
        return PlanRefusal{readable, std::move(*placeRefusal)};
    return std::nullopt;
}

// Copies the `count` blocks from number `source` on onto those from
// `target` on, inside the file, a piece at a time, telling `made` of each.
void CopyStretch(TFileStream& file, const Stretch& stretch, const Chunk& chunk, const Made& made)
{
    for (std::int64_t done = 0; done < stretch.count;) {
        const std::int64_t piece = std::min(stretch.count - done, CopyPieceBlocks);
        file.CopyWithin(BlockOffset(stretch.source) + done * BlockSize, BlockOffset(stretch.target) + done * BlockSize,
                        static_cast<std::size_t>(piece * BlockSize), {chunk.data(), Chunk::Size});
        done += piece;
        made(piece);
    }
}

// Makes `copies` one after another, in the plan's order.
void MakeInPlanOrder(TFileStream& file, const std::vector<PlannedCopy>& copies, const Made& made)
{
    const Chunk chunk;
    for (const PlannedCopy& copy : copies)
        CopyStretch(file, {copy.source, copy.target, copy.count.value_or(1)}, chunk, made);
}

// Makes `copies`, none of which reads a block another fills, in the order
// of their new ranges, `inTargetOrder`. Copies whose sources and new ranges
// both follow one another are one stretch, copied inside the file as a range
// is. Short stretches whose new ranges follow one another (a plan of single
// copies onto a run of blocks, in any order) are gathered in memory, their
// sources read a window at a time, and written at once, a piece at a time:
// one read of many blocks and one write instead of a call for each copy.
void MakeInTargetOrder(TFileStream& file, const std::vector<PlannedCopy>& copies,
                       const std::vector<std::size_t>& inTargetOrder, const Made& made)
{
    // Everything the writing needs is taken before its first byte changes
    // the file: memory running out then changes nothing.
    const Chunk chunk;
    BlockWindow sources(file, file.Size());
    const LargeBuffer gathered(static_cast<std::size_t>(std::min(CopyPieceBlocks, BlocksOf(copies)) * BlockSize));
    std::vector<Stretch> pending;  // new ranges one after another
    pending.reserve(inTargetOrder.size());
    std::int64_t pendingCount = 0;
    const auto writePending = [&] {
        if (pending.size() == 1) {
            CopyStretch(file, pending.front(), chunk, made);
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
            CopyStretch(file, stretch, chunk, made);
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

// The digests of the new blocks of `copies`, in the order of their new
// ranges, from those of their sources as checked. A source block that an
// earlier copy fills (`chained`) gets the bytes that copy writes there.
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
                if (filler && *filler < at)
                    digests[at][i] = digests[*filler][static_cast<std::size_t>(number - copies[*filler].target)];
            }
        }
    }
    std::vector<std::uint32_t> inOrder;
    inOrder.reserve(static_cast<std::size_t>(BlocksOf(copies)));
    for (const std::size_t at : inTargetOrder)
        inOrder.insert(inOrder.end(), digests[at].begin(), digests[at].end());
    return inOrder;
}

} // namespace

std::optional<PlanRefusal> CheckCopies(TFileStream& file, const std::vector<PlannedCopy>& copies)
{
    bool chained = false;
    const auto noJournal = [](const unsigned char*, std::int64_t) {};
    return Check(file, copies, InOrderOf(copies, &PlannedCopy::target), noJournal, chained, nullptr);
}

std::optional<PlanRefusal> MakeCopies(TFileStream& file, const std::vector<PlannedCopy>& copies, const std::string& origin)
{
    if (copies.empty())
        return std::nullopt;
    // The journal keeps the new ranges in the order they are read in. It is
    // named once the first new range is read, after the sources, so that a
    // copy refused for its source costs no look-up; its records stay in
    // memory while they fit, so that a refused plan usually leaves no trace.
    const std::vector<std::size_t> inTargetOrder = InOrderOf(copies, &PlannedCopy::target);
    std::optional<JournalWriter> journal;
    const auto keep = [&](const unsigned char* blocks, std::int64_t count) {
        if (!journal) {
            std::vector<JournalRange> ranges;
            ranges.reserve(copies.size());
            for (const std::size_t at : inTargetOrder)
                ranges.push_back(
                    {BlockOffset(copies[at].target), std::int64_t{copies[at].count.value_or(1)} * BlockSize});
            journal.emplace(file, ranges, origin);
        }
        journal->Append(blocks, count);
    };
    bool chained = false;
    CopyDigests digests(copies.size());
    if (auto refusal = Check(file, copies, inTargetOrder, keep, chained, &digests))
        return refusal;
    journal->Commit(NewBlockDigests(copies, inTargetOrder, chained, digests));

    const std::int64_t total = BlocksOf(copies);
    std::int64_t copied = 0;
    const auto made = [&](std::int64_t blocks) {
        copied += blocks;
        ShowProgress({"copying", 2, 2}, copied, total);
    };
    WriteUnderJournal(file, *journal, [&] {
        if (chained)
            MakeInPlanOrder(file, copies, made);
        else
            MakeInTargetOrder(file, copies, inTargetOrder, made);
    });
    return std::nullopt;
}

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

std::vector<PlanRefusal> ApplyPlan(const std::vector<PlannedCopy>& copies, bool dryRun, const std::string& origin,
                                   bool nameEveryBlock)
{
    // Flushed: as for a single copy, a failure to close cannot undo it.
    const auto file = dryRun ? OpenIndexFileForReading() : OpenIndexFile();
    const std::optional<PlanRefusal> first = dryRun ? CheckCopies(*file, copies) : MakeCopies(*file, copies, origin);
    if (!first)
        return {};
    // Whatever the list says, a refused plan is never reported made.
    std::vector<PlanRefusal> every = EveryRefusal(*file, copies, nameEveryBlock);
    if (every.empty())
        every.push_back(*first);
    return every;
}
