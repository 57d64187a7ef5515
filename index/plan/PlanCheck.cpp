#include "index/plan/PlanCheck.h"

#include "index/BlockInUse.h"
#include "index/Messages.h"
#include "index/history/RecordFormat.h"
#include "index/plan/BlockWindow.h"
#include "index/plan/PlanRanges.h"
#include "platform/InterruptHold.h"
#include "platform/ShowMessage.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <string>
#include <system_error>
#include <thread>

namespace {

// What the reads found of one copy: the first of its source blocks that is
// neither in use nor filled by an earlier copy, the first of its new blocks
// in use in the file; -1 for none.
struct Findings {
    std::int64_t emptySource = -1;
    std::int64_t usedNew = -1;
};

// From how many blocks on a plan's new ranges are read and checked on a
// thread of their own, beside its sources: the two then take about as long
// as the longer of them. For fewer, a thread costs about what it saves.
constexpr std::int64_t SideBySideFrom = 16 * ChunkBlocks;

// Runs `work` on a thread of its own, handing it a flag that asks it to
// stop. Whatever way its owner ends, the thread is asked to stop and waited
// for. @throws std::system_error when no thread can be had
class SideWork {
public:
    template <typename Work>  // void(const std::atomic<bool>& stop)
    explicit SideWork(Work work)
        : thread_([this, work] {
              try {
                  work(stop_);
              } catch (...) {
                  failure_ = std::current_exception();
              }
          })
    {
    }
    ~SideWork()
    {
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
    }
    SideWork(const SideWork&) = delete;
    SideWork& operator=(const SideWork&) = delete;

    /// Waits for the work's end, and hands back what it raised, if anything.
    std::exception_ptr Wait()
    {
        thread_.join();
        return failure_;
    }

private:
    std::atomic<bool> stop_ = false;
    std::exception_ptr failure_;
    std::thread thread_;
};

} // namespace

std::optional<PlanRefusal> CheckPlan(TFileStream& file, const std::vector<PlannedCopy>& copies,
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
    const std::int64_t total = CopiesBlocks(copies);
    std::atomic<std::int64_t> read = 0;
    // The first copy refused by its source: the new ranges of it and of the
    // copies after it decide nothing, and are not read, or no further.
    std::atomic<std::size_t> firstEmptySource = readable;

    // The new ranges from the `from`-th in the file's order on. Only the
    // thread that calls CheckPlan tells the progress, which is where it
    // stops at a request to; the side thread looks for a request itself,
    // at each chunk, and notes that one cut it short. `next` is where it
    // has come: read by the caller once the side thread has ended.
    std::size_t next = 0;
    bool cutShort = false;
    const auto checkNewRanges = [&](std::size_t from, const std::atomic<bool>& stop, bool onSide) {
        BlockWindow window(file, fileSize);
        for (next = from; next < inTargetOrder.size(); ++next) {
            const std::size_t at = inTargetOrder[next];
            if (at >= firstEmptySource)
                continue;
            const PlannedCopy& copy = copies[at];
            const auto visit = [&](std::int64_t place, std::int64_t blocks, const unsigned char* bytes) {
                if (stop || at >= firstEmptySource)
                    return false;
                if (onSide && StopAsked()) {
                    cutShort = true;
                    return false;
                }
                for (std::int64_t i = 0; i < blocks; ++i) {
                    if (BlockBytesInUse(bytes + i * BlockSize)) {
                        found[at].usedNew = copy.target + place + i;
                        return false;
                    }
                }
                journal(bytes, blocks);
                read += blocks;
                if (!onSide)
                    ShowProgress(stage, read / 2, total);
                return true;
            };
            window.Visit(copy.target, copy.count.value_or(1), visit);
            if (cutShort)
                return;
        }
    };
    // A long plan's new ranges are checked while its sources are.
    std::optional<SideWork> sideBySide;
    if (total >= SideBySideFrom) {
        try {
            sideBySide.emplace([&](const std::atomic<bool>& stop) { checkNewRanges(0, stop, true); });
        } catch (const std::system_error&) {
            // No thread to be had (its stack past a cap on memory, say):
            // the new ranges are checked after the sources, as for a short
            // plan.
        }
    }

    BlockWindow window(file, fileSize);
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
                    if (at < firstEmptySource)
                        firstEmptySource = at;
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

    const std::atomic<bool> never = false;
    if (sideBySide) {
        const std::exception_ptr failure = sideBySide->Wait();
        if (failure) {
            // The answer is the one a check on one thread gives (the
            // sources, then the new ranges), which reads no new range of the
            // first copy refused by its source, nor of a later one: a
            // failure there is no answer, and the new ranges after it are
            // read here.
            if (inTargetOrder[next] < firstEmptySource)
                std::rethrow_exception(failure);
            checkNewRanges(next + 1, never, false);
        }
        // Where a request that cut the side thread's reads short, and left
        // its findings part made, stops the check.
        ShowProgress(stage, read / 2, total);
    } else {
        checkNewRanges(0, never, false);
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
