// A plan is read and written in the order of the file, not of its lines:
// what it makes and what it refuses must be what its copies made one after
// another make and refuse. And its checks read the file ahead of the blocks
// they ask for: bytes that cannot be read past those blocks are no error,
// bytes that cannot be read among them are.

#include "index/BlockLayout.h"
#include "index/CopyPlan.h"
#include "index/Messages.h"
#include "index/UndoChange.h"
#include "platform/Exception.h"
#include "platform/FaultInjection.h"
#include "tests/support/IndexFixture.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <numeric>
#include <optional>
#include <random>
#include <string>
#include <vector>

using sysfile::CallDetails;
using sysfile::InjectedFault;
using sysfile::SystemCall;

namespace {

// Blocks 200 to 219, 201 to 203 in use.
Bytes FixtureIndex()
{
    Bytes file = EmptyIndex(20);
    for (const std::int32_t number : {201, 202, 203})
        SetFirstField(file, number, 4, number);
    return file;
}

const std::vector<PlannedCopy> Plan = {{201, 210, std::nullopt}, {202, 212, std::nullopt}, {203, 214, std::nullopt}};

TEST(CopyPlanTest, ABadBlockIsAnErrorOnlyWhenTheChecksNeedIt)
{
    const struct {
        std::int32_t bad;   // the block whose bytes cannot be read
        bool made;
    } rows[] = {
        {219, true},   // read ahead of the new blocks, needed by none
        {212, false},  // a new block
    };
    for (const auto& row : rows) {
        WorkingFolder folder;
        WriteFile("Anim.idx", FixtureIndex());
        std::string error;
        bool made = false;
        {
            FaultHookScope hook([&](SystemCall call, const CallDetails& details) {
                const bool covers = details.offset < BlockOffset(row.bad) + BlockSize &&
                                    BlockOffset(row.bad) < details.offset + static_cast<std::int64_t>(details.count);
                return call == SystemCall::Read && details.file == "Anim.idx" && covers ? InjectedFault{EIO, 0}
                                                                                       : InjectedFault{};
            });
            try {
                made = ApplyPlan(Plan, false, "apply test.plan").empty();
            } catch (const Exception& raised) {
                error = raised.Message();
            }
        }
        Bytes expected = FixtureIndex();
        if (row.made) {
            for (const PlannedCopy& copy : Plan)
                expected = WithBlockCopied(expected, copy.source, copy.target);
        }
        EXPECT_EQ(made, row.made) << "block " << row.bad;
        EXPECT_EQ(error, row.made ? "" : "Stream read error") << "block " << row.bad;
        EXPECT_EQ(ReadFile("Anim.idx"), expected) << "block " << row.bad;
        EXPECT_FALSE(std::filesystem::exists("Anim.idx-journal")) << "block " << row.bad;
    }
}

// What a plan does, by its meaning: its copies made one after another in
// memory, each refused at its first block that fails against the bytes the
// copies before it left, and then left out.
// A refused copy: its place, its refusal (empty for one by the numbers
// alone), and the copy that fills the refused new block, if one does.
struct Refused {
    std::size_t copy;
    std::string text;
    std::optional<std::size_t> filledBy;
};

struct Outcome {
    std::vector<Refused> refused;
    Bytes file;  // with the copies made that are not refused
};

Outcome OneAfterAnother(Bytes file, const std::vector<PlannedCopy>& plan)
{
    const auto inUse = [&](std::int64_t number) {
        return BlockBytesInUse(&file[static_cast<std::size_t>(BlockOffset(static_cast<std::int32_t>(number)))]);
    };
    std::vector<std::optional<std::size_t>> filler(file.size() / BlockSize);
    std::vector<Refused> refused;
    for (std::size_t at = 0; at < plan.size(); ++at) {
        const PlannedCopy& copy = plan[at];
        const std::int64_t count = copy.count.value_or(1);
        const auto size = static_cast<std::int64_t>(file.size());
        // A single copy onto its own block is refused for its new block.
        if (!RangeInFile(copy.source, count, size) || !RangeInFile(copy.target, count, size) ||
            (copy.count && std::abs(std::int64_t{copy.source} - copy.target) < count)) {
            refused.push_back({at, "", std::nullopt});
            continue;
        }
        const auto first = [&](std::int64_t from, bool used) {
            for (std::int64_t number = from; number < from + count; ++number) {
                if (inUse(number) == used)
                    return number;
            }
            return std::int64_t{-1};
        };
        if (const std::int64_t empty = first(copy.source, false); empty >= 0) {
            refused.push_back({at, copy.count ? SourceBlockEmptyText(empty) : SourceEmptyText, std::nullopt});
            continue;
        }
        if (const std::int64_t used = first(copy.target, true); used >= 0) {
            refused.push_back({at, copy.count ? NewBlockInUseText(used) : NewInUseText,
                               filler[static_cast<std::size_t>(used - FirstNumber)]});
            continue;
        }
        std::memmove(&file[static_cast<std::size_t>(BlockOffset(copy.target))],
                     &file[static_cast<std::size_t>(BlockOffset(copy.source))],
                     static_cast<std::size_t>(count * BlockSize));
        for (std::int64_t i = 0; i < count; ++i)
            filler[static_cast<std::size_t>(copy.target + i - FirstNumber)] = at;
    }
    return {refused, file};
}

// `blocks` blocks from 200 on, about half of them in use, each used one
// unlike the others.
Bytes HalfInUse(int blocks, std::mt19937& random)
{
    Bytes file = EmptyIndex(blocks);
    for (std::int32_t number = 200; number < 200 + blocks; ++number) {
        if (random() % 2 == 0)
            SetFirstField(file, number, static_cast<int>(random() % 175), number);
    }
    return file;
}

// A plan of `lines` copies that go in, each from blocks in use (or filled by
// an earlier line) onto empty ones, a range now and then; but for one line
// in `badOneIn` (0: none), which is picked at random and mostly refused, and
// may refuse later ones that read what it would have filled. A file with no
// room left ends the plan early.
std::vector<PlannedCopy> PlanFor(const Bytes& file, int lines, unsigned badOneIn, std::mt19937& random)
{
    const auto blocks = static_cast<std::int32_t>(file.size() / BlockSize);
    const auto any = [&] { return static_cast<std::int32_t>(200 + random() % static_cast<unsigned>(blocks)); };
    Bytes state = file;
    const auto all = [&](std::int32_t first, std::int32_t count, bool used) {
        for (std::int32_t number = first; number < first + count; ++number) {
            if (number >= 200 + blocks)
                return false;
            if (BlockBytesInUse(&state[static_cast<std::size_t>(BlockOffset(number))]) != used)
                return false;
        }
        return true;
    };
    const auto pick = [&](std::int32_t count, bool used) -> std::optional<std::int32_t> {
        for (int tries = 0; tries < 200; ++tries) {
            if (const std::int32_t first = any(); all(first, count, used))
                return first;
        }
        return std::nullopt;
    };
    std::vector<PlannedCopy> plan;
    for (int misses = 0; static_cast<int>(plan.size()) < lines && misses < 20;) {
        PlannedCopy copy{any(), any(), std::nullopt};
        if (badOneIn && random() % badOneIn == 0) {
            if (random() % 4 == 0)
                copy.target = 200 + blocks + static_cast<std::int32_t>(random() % 3);
        } else {
            const unsigned kind = random() % 8;
            const std::int32_t count = kind == 0 ? 1 + static_cast<std::int32_t>(random() % 80)
                                                 : kind < 3 ? 1 + static_cast<std::int32_t>(random() % 3) : 1;
            const std::optional<std::int32_t> source = pick(count, true);
            const std::optional<std::int32_t> target = pick(count, false);
            if (!source || !target || std::abs(*source - *target) < count) {
                ++misses;
                continue;
            }
            copy = {*source, *target, kind < 3 ? std::optional{count} : std::nullopt};
        }
        plan.push_back(copy);
        state = OneAfterAnother(state, {copy}).file;
    }
    return plan;
}

// The plan is made when no copy is refused, and each refused copy is
// listed as the copies made one after another, the refused ones left out,
// refuse them; nothing is made then.
void ExpectAsOneAfterAnother(const Bytes& before, const std::vector<PlannedCopy>& plan, const std::string& name)
{
    const Outcome expected = OneAfterAnother(before, plan);
    for (const bool dryRun : {true, false}) {
        WriteFile("Anim.idx", before);
        const std::vector<PlanRefusal> refusals = ApplyPlan(plan, dryRun, "apply test.plan");
        const std::string run = name + (dryRun ? ", dry run" : "");
        ASSERT_EQ(refusals.size(), expected.refused.size()) << run;
        for (std::size_t i = 0; i < refusals.size(); ++i) {
            EXPECT_EQ(refusals[i].copy, expected.refused[i].copy) << run << ", refusal " << i;
            if (!expected.refused[i].text.empty()) {
                EXPECT_EQ(refusals[i].text, expected.refused[i].text) << run << ", refusal " << i;
            }
            EXPECT_EQ(refusals[i].filledBy, expected.refused[i].filledBy) << run << ", refusal " << i;
        }
        EXPECT_TRUE(ReadFile("Anim.idx") == (dryRun || !refusals.empty() ? before : expected.file)) << run;
        EXPECT_FALSE(std::filesystem::exists("Anim.idx-journal")) << run;
    }
}

TEST(CopyPlanTest, APlanMakesAndRefusesWhatItsCopiesOneAfterAnotherWould)
{
    std::mt19937 random(20261216);
    WorkingFolder folder;
    for (int round = 0; round < 150 && !HasFailure(); ++round) {
        const Bytes before = HalfInUse(round % 2 == 0 ? 40 : 300, random);
        const int lines = 1 + static_cast<int>(random() % 24);
        const std::vector<PlannedCopy> plan = PlanFor(before, lines, round % 3 == 0 ? 5 : 0, random);
        ExpectAsOneAfterAnother(before, plan, "plan " + std::to_string(round));
    }
}

// More single copies onto one run of blocks, in random order, than are
// written at once: the run is written in two pieces of 8 MiB at the most,
// each gathered from sources all over the file.
TEST(CopyPlanTest, AShuffledPlanOntoOneRunLargerThanAWriteIsMadeWhole)
{
    std::mt19937 random(7);
    WorkingFolder folder;
    constexpr std::int32_t Copies = 4500;
    Bytes before = EmptyIndex(2 * Copies);
    std::vector<std::int32_t> targets(Copies);
    std::iota(targets.begin(), targets.end(), 200 + Copies);
    std::shuffle(targets.begin(), targets.end(), random);
    std::vector<PlannedCopy> plan;
    for (std::int32_t i = 0; i < Copies; ++i) {
        SetFirstField(before, 200 + i, i % 175, i);
        plan.push_back({200 + i, targets[static_cast<std::size_t>(i)], std::nullopt});
    }

    std::size_t largest = 0;
    FaultHookScope hook([&](SystemCall call, const sysfile::CallDetails& details) {
        if (call == SystemCall::Write && details.file == "Anim.idx")
            largest = std::max(largest, details.count);
        return InjectedFault{};
    });
    ExpectAsOneAfterAnother(before, plan, "4500 shuffled copies");
    EXPECT_LE(largest, std::size_t{8} << 20);
}

// Sources are read in the order of the file, those that follow one another
// a window of blocks at a time: 201 is read with the blocks after it. A
// long source read past the window in between, 203 is read afresh, so the
// record of the change knows what it wrote, and the change can be taken
// back.
TEST(CopyPlanTest, ABlockReadAgainAfterALongSourceIsReadAfresh)
{
    WorkingFolder folder;
    Bytes before = EmptyIndex(200);
    for (std::int32_t number = 200; number <= 280; ++number)
        SetFirstField(before, number, number % 175, number);
    ExpectAsOneAfterAnother(
        before, {{200, 302, std::nullopt}, {201, 300, std::nullopt}, {202, 310, 79}, {203, 301, std::nullopt}}, "plan");
    MessageRecorder quiet;
    const UndoOutcome undo = UndoNewestChange(UndoMode::Undo);
    EXPECT_EQ(undo.refusal, std::nullopt);
    EXPECT_EQ(ReadFile("Anim.idx"), before);
}

} // namespace
