#include "index/CopyPlan.h"

#include "index/BlockLayout.h"
#include "index/JournaledWrite.h"
#include "index/OpenIndexFile.h"
#include "index/history/JournalWriter.h"
#include "index/plan/NewBlockDigests.h"
#include "index/plan/PlanCheck.h"
#include "index/plan/PlanMaking.h"
#include "index/plan/PlanRanges.h"
#include "platform/ShowMessage.h"

std::optional<PlanRefusal> CheckCopies(TFileStream& file, const std::vector<PlannedCopy>& copies)
{
    bool chained = false;
    const auto noJournal = [](const unsigned char*, std::int64_t) {};
    return CheckPlan(file, copies, InOrderOf(copies, &PlannedCopy::target), noJournal, chained, nullptr);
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
                ranges.push_back({BlockOffset(copies[at].target),
                                  std::int64_t{copies[at].count.value_or(1)} * BlockSize,
                                  BlockOffset(copies[at].source)});
            journal.emplace(file, ranges, origin);
        }
        journal->Append(blocks, count);
    };
    bool chained = false;
    CopyDigests digests(copies.size());
    if (auto refusal = CheckPlan(file, copies, inTargetOrder, keep, chained, &digests))
        return refusal;
    journal->Commit(NewBlockDigests(copies, inTargetOrder, chained, digests));

    const std::int64_t total = CopiesBlocks(copies);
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
