#include "index/CopyPlan.h"

#include "index/BlockLayout.h"
#include "index/BlockScan.h"
#include "index/Journal.h"
#include "index/JournaledWrite.h"
#include "index/Messages.h"
#include "index/OpenIndexFile.h"
#include "platform/Exception.h"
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

// How many blocks the system copies inside the file in one call (just under
// its 8 MiB): a range is copied in such pieces, its progress told after each.
constexpr std::int64_t CopyPieceBlocks = (8 << 20) / BlockSize;

// The new blocks that the copies checked so far fill, as runs of numbers:
// the first → one past the last. A copy's new blocks were empty, so no two
// runs overlap.
class FilledBlocks {
public:
    void Add(std::int64_t first, std::int64_t count) { runs_[first] = first + count; }

    /// The first filled number of the `count` from `first` on, if any.
    std::optional<std::int64_t> FirstIn(std::int64_t first, std::int64_t count) const
    {
        if (RunHolding(first) != runs_.end())
            return first;
        const auto next = runs_.upper_bound(first);
        if (next != runs_.end() && next->first < first + count)
            return next->first;
        return std::nullopt;
    }

    /// One past the end of the filled run that holds `number`; `number`
    /// itself when none does.
    std::int64_t RunEndAt(std::int64_t number) const
    {
        const auto run = RunHolding(number);
        return run != runs_.end() ? run->second : number;
    }

private:
    // The run that holds `number`, or the end.
    std::map<std::int64_t, std::int64_t>::const_iterator RunHolding(std::int64_t number) const
    {
        const auto next = runs_.upper_bound(number);
        return next != runs_.begin() && std::prev(next)->second > number ? std::prev(next) : runs_.end();
    }

    std::map<std::int64_t, std::int64_t> runs_;
};

// Reads blocks for the checks a window at a time. The copies of a plan
// mostly go up the file a few blocks apart: once a request follows the last
// one, a whole chunk is read ahead and serves the next ones, one read of 64
// blocks instead of dozens of reads of one. A request that does not follow
// reads its own blocks only, so a plan in no order costs what it did.
class BlockWindow {
public:
    BlockWindow(TFileStream& file, std::int64_t fileSize) : file_(file), end_(LastNumber(fileSize) + 1) {}

    /// Hands `visit` the bytes of the `count` blocks from `first` on (inside
    /// the file), a chunk at a time, with the place of the piece's first
    /// block in the stretch, until it returns false. @throws EReadError
    void Visit(std::int64_t first, std::int64_t count,
               const std::function<bool(std::int64_t place, std::int64_t blocks, const unsigned char* bytes)>& visit)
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

// Checks `copies` in order; each new range's old bytes are handed to
// `journal` as they are read (the first copy's source is read before).
std::optional<PlanRefusal> Check(TFileStream& file, const std::vector<PlannedCopy>& copies,
                                 const std::function<void(const unsigned char* blocks, std::int64_t count)>& journal)
{
    const std::int64_t fileSize = file.Size();
    BlockWindow sources(file, fileSize);
    BlockWindow targets(file, fileSize);
    FilledBlocks filled;
    // Both ranges of every copy are read: each block read is half a block
    // checked.
    const std::int64_t total = BlocksOf(copies);
    std::int64_t read = 0;
    for (std::size_t at = 0; at < copies.size(); ++at) {
        const PlannedCopy& copy = copies[at];
        const std::int32_t count = copy.count.value_or(1);
        if (auto refusal = PlaceRefusal(copy, fileSize))
            return PlanRefusal{at, std::move(*refusal)};

        // A source block is in use in the file, or filled by an earlier copy.
        std::optional<std::int64_t> refused;
        std::int64_t filledUpTo = copy.source;
        sources.Visit(copy.source, count, [&](std::int64_t place, std::int64_t blocks, const unsigned char* bytes) {
            for (std::int64_t i = 0; i < blocks; ++i) {
                const std::int64_t number = copy.source + place + i;
                if (number < filledUpTo || BlockBytesInUse(bytes + i * BlockSize))
                    continue;
                filledUpTo = filled.RunEndAt(number);
                if (filledUpTo == number) {
                    refused = number;
                    return false;
                }
            }
            read += blocks;
            ShowProgress("checking", read / 2, total);
            return true;
        });
        if (refused)
            return PlanRefusal{at, copy.count ? SourceBlockEmptyText(*refused) : SourceEmptyText};

        // A new block is empty in the file and not filled by an earlier copy;
        // the file is read only up to the first that is.
        const std::optional<std::int64_t> filledAt = filled.FirstIn(copy.target, count);
        const std::int64_t unfilled = filledAt ? *filledAt - copy.target : count;
        if (unfilled > 0) {
            targets.Visit(copy.target, unfilled, [&](std::int64_t place, std::int64_t blocks, const unsigned char* bytes) {
                for (std::int64_t i = 0; i < blocks; ++i) {
                    if (BlockBytesInUse(bytes + i * BlockSize)) {
                        refused = copy.target + place + i;
                        return false;
                    }
                }
                journal(bytes, blocks);
                read += blocks;
                ShowProgress("checking", read / 2, total);
                return true;
            });
        }
        if (!refused)
            refused = filledAt;
        if (refused)
            return PlanRefusal{at, copy.count ? NewBlockInUseText(*refused) : NewInUseText};
        filled.Add(copy.target, count);
    }
    return std::nullopt;
}

} // namespace

std::optional<PlanRefusal> CheckCopies(TFileStream& file, const std::vector<PlannedCopy>& copies)
{
    return Check(file, copies, [](const unsigned char*, std::int64_t) {});
}

std::optional<PlanRefusal> MakeCopies(TFileStream& file, const std::vector<PlannedCopy>& copies)
{
    if (copies.empty())
        return std::nullopt;
    // The journal is named once the first source is found in use, so that a
    // copy refused at once costs no look-up; its records stay in memory
    // while they fit, so that a refused plan usually leaves no trace.
    std::optional<JournalWriter> journal;
    const auto keep = [&](const unsigned char* blocks, std::int64_t count) {
        if (!journal) {
            std::vector<JournalRange> ranges;
            ranges.reserve(copies.size());
            for (const PlannedCopy& copy : copies)
                ranges.push_back({BlockOffset(copy.target), std::int64_t{copy.count.value_or(1)} * BlockSize});
            journal.emplace(file, ranges);
        }
        journal->Append(blocks, count);
    };
    if (auto refusal = Check(file, copies, keep))
        return refusal;
    journal->Commit();

    const Chunk chunk;
    const std::int64_t total = BlocksOf(copies);
    std::int64_t copied = 0;
    WriteUnderJournal(file, *journal, [&] {
        for (const PlannedCopy& copy : copies) {
            const std::int64_t count = copy.count.value_or(1);
            for (std::int64_t done = 0; done < count;) {
                const std::int64_t piece = std::min(count - done, CopyPieceBlocks);
                file.CopyWithin(BlockOffset(copy.source) + done * BlockSize, BlockOffset(copy.target) + done * BlockSize,
                                static_cast<std::size_t>(piece * BlockSize), {chunk.data(), Chunk::Size});
                done += piece;
                copied += piece;
                ShowProgress("copying", copied, total);
            }
        }
    });
    return std::nullopt;
}

std::optional<PlanRefusal> ApplyPlan(const std::vector<PlannedCopy>& copies, bool dryRun)
{
    if (dryRun)
        return CheckCopies(*OpenIndexFileForReading(), copies);
    // Flushed: as for a single copy, a failure to close cannot undo it.
    return MakeCopies(*OpenIndexFile(), copies);
}
