#include "index/BlockLayout.h"
#include "index/CopyPlan.h"
#include "index/CopyRange.h"
#include "index/OpenIndexFile.h"
#include "index/plan/PlanCheck.h"
#include "index/UndoChange.h"
#include "platform/Exception.h"
#include "platform/FaultInjection.h"
#include "platform/InterruptHold.h"
#include "platform/ShowMessage.h"
#include "tests/support/IndexFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <numeric>
#include <optional>
#include <string>
#include <thread>
#include <vector>

using sysfile::InjectedFault;
using sysfile::SystemCall;

namespace {

// A range long enough that its new blocks are read and checked while its
// sources are: 2000 blocks in use, each different, from 200 on, copied onto
// the 2000 empty ones after them.
constexpr std::int32_t Count = 2000;
constexpr std::int32_t Source = 200;
constexpr std::int32_t Target = Source + Count;

Bytes LongIndex()
{
    Bytes file = EmptyIndex(2 * Count);
    for (std::int32_t number = Source; number < Target; ++number)
        SetFirstField(file, number, number % 175, number);
    return file;
}

Bytes CopiedIndex()
{
    Bytes file = LongIndex();
    const auto from = file.begin() + BlockOffset(Source);
    std::copy(from, from + std::int64_t{Count} * BlockSize, file.begin() + BlockOffset(Target));
    return file;
}

bool InNewRange(const sysfile::CallDetails& details)
{
    return details.file == "Anim.idx" && details.offset >= BlockOffset(Target);
}

struct Fault {
    const char* name;
    // What the file holds before the copy.
    Bytes (*file)();
    // Fails or slows the calls it picks.
    InjectedFault (*hook)(SystemCall call, const sysfile::CallDetails& details);
    const char* error;    // the error raised, if any
    std::string message;  // the message shown, if any
};

InjectedFault NoFault(SystemCall, const sysfile::CallDetails&)
{
    return {};
}

void PrintTo(const Fault& row, std::ostream* out)
{
    *out << row.name;
}

class LongRangeTest : public ::testing::TestWithParam<Fault> {
protected:
    WorkingFolder folder;
};

// Whichever of the two reads fails or refuses, the answer is the one a
// check of one after the other gives, and nothing changes: not the file,
// and no history is left.
TEST_P(LongRangeTest, ChecksBothRangesAtOnceAndChangesNothingUnlessBothPass)
{
    const Fault& row = GetParam();
    const Bytes before = row.file();
    WriteFile("Anim.idx", before);
    MessageRecorder recorder;
    std::string error;
    {
        FaultHookScope hook(row.hook);
        try {
            CopyRange(std::to_string(Source), std::to_string(Target), Count);
        } catch (const Exception& raised) {
            error = raised.Message();
        }
    }
    EXPECT_EQ(error, row.error);
    EXPECT_EQ(recorder.texts, row.message.empty() ? std::vector<std::string>{} : std::vector<std::string>{row.message});
    EXPECT_EQ(ReadFile("Anim.idx"), before);
    EXPECT_FALSE(std::filesystem::exists("Anim.idx-history"));
}

const Fault Faults[] = {
    {"ANewBlockReadFails", LongIndex,
     [](SystemCall call, const sysfile::CallDetails& details) {
         return call == SystemCall::Read && InNewRange(details) && details.offset > BlockOffset(Target + Count / 2)
             ? InjectedFault{EIO, 0}
             : InjectedFault{};
     },
     "Stream read error", {}},
    {"ASourceReadFails", LongIndex,
     [](SystemCall call, const sysfile::CallDetails& details) {
         return call == SystemCall::Read && details.file == "Anim.idx" && !InNewRange(details) &&
                 details.offset > BlockOffset(Source + Count / 2)
             ? InjectedFault{EIO, 0}
             : InjectedFault{};
     },
     "Stream read error", {}},
    {"TheLastSourceBlockIsEmpty",
     [] {
         Bytes file = LongIndex();
         SetFirstField(file, Target - 1, (Target - 1) % 175, -1);
         return file;
     },
     NoFault, "", "Исходный блок " + std::to_string(Target - 1) + " пуст!"},
    {"TheLastNewBlockIsInUse",
     [] {
         Bytes file = LongIndex();
         SetFirstField(file, Target + Count - 1, 0, 7);
         return file;
     },
     NoFault, "", "Новый блок " + std::to_string(Target + Count - 1) + " используется!"},
};

INSTANTIATE_TEST_SUITE_P(Both, LongRangeTest, ::testing::ValuesIn(Faults),
                         [](const auto& info) { return std::string(info.param.name); });

// Its progress is told on the thread that asked for the copy alone (the
// window's presenter and the console's are not for other threads), and the
// checks are told whole before the copying begins.
TEST(LongRangeCopyTest, IsCopiedWholeAndTakenBackWhole)
{
    WorkingFolder folder;
    WriteFile("Anim.idx", LongIndex());
    MessageRecorder recorder;
    std::vector<std::thread::id> tellers;
    std::int64_t checked = 0;
    const ProgressPresenter previous = SetProgressPresenter([&](const ProgressStage& stage, std::int64_t done, std::int64_t) {
        tellers.push_back(std::this_thread::get_id());
        if (std::string(stage.name) == "checking")
            checked = done;
    });
    CopyRange(std::to_string(Source), std::to_string(Target), Count);
    SetProgressPresenter(previous);
    EXPECT_EQ(tellers, std::vector<std::thread::id>(tellers.size(), std::this_thread::get_id()));
    EXPECT_EQ(checked, Count);
    EXPECT_EQ(recorder.texts, std::vector<std::string>{"Усё!"});
    EXPECT_EQ(ReadFile("Anim.idx"), CopiedIndex());
    // The old bytes were kept in the order of the new range.
    const UndoOutcome undone = UndoNewestChange(UndoMode::Undo);
    EXPECT_FALSE(undone.refusal);
    EXPECT_EQ(ReadFile("Anim.idx"), LongIndex());
}

// A source refused at its 201st block, or whose read fails there: the new
// range, read beside it and begun by then, is read no further than the
// answer, which is then already known.
TEST(LongRangeCopyTest, AnEarlyAnswerStopsTheReadOfTheNewRange)
{
    const struct {
        const char* name;
        bool emptySource;
        std::string message;
        std::string error;
    } rows[] = {
        {"an empty source", true, "Исходный блок 400 пуст!", ""},
        {"a failing read of the source", false, "", "Stream read error"},
    };
    for (const auto& row : rows) {
        WorkingFolder folder;
        Bytes file = LongIndex();
        constexpr std::int32_t answered = Source + 200;
        if (row.emptySource)
            SetFirstField(file, answered, answered % 175, -1);
        WriteFile("Anim.idx", file);
        MessageRecorder recorder;
        std::string error;
        int newReads = 0;
        {
            FaultHookScope hook([&](SystemCall call, const sysfile::CallDetails& details) {
                if (call != SystemCall::Read || details.file != "Anim.idx")
                    return InjectedFault{};
                // Both reads slowed alike, so that the new range's is under
                // way, not yet begun, when the source's answer comes.
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                if (!InNewRange(details))
                    return row.emptySource || details.offset < BlockOffset(answered) ? InjectedFault{} : InjectedFault{EIO, 0};
                ++newReads;
                return InjectedFault{};
            });
            try {
                CopyRange(std::to_string(Source), std::to_string(Target), Count);
            } catch (const Exception& raised) {
                error = raised.Message();
            }
        }
        EXPECT_EQ(error, row.error) << row.name;
        EXPECT_EQ(recorder.texts, row.message.empty() ? std::vector<std::string>{} : std::vector<std::string>{row.message})
            << row.name;
        EXPECT_LT(newReads, 16) << row.name << ": of the new range's " << Count / ChunkBlocks + 1 << " chunks";
        EXPECT_EQ(ReadFile("Anim.idx"), file) << row.name;
    }
}

// Waits until `flag` is set, a minute at the most: the bound of a hang.
// Never in a fault hook, which sees the calls of both threads one at a time.
void WaitFor(const std::atomic<bool>& flag)
{
    for (int i = 0; i < 6000 && !flag; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

// How many reads the sources of the copies take: one a chunk.
constexpr int SourceChunks = (Count + ChunkBlocks - 1) / ChunkBlocks;

// A new range's read fails on its thread before the sources show one of
// their blocks empty, which a check on one thread (the sources, then the new
// ranges) finds first: the answer is the one that check gives, never the
// failure, whatever thread could be had.
TEST(LongRangeCopyTest, AFailureThatOneThreadWouldNotMeetIsNoAnswer)
{
    const struct {
        const char* name;
        std::vector<PlannedCopy> copies;
        std::int32_t usedNew;  // a new block in use, if any
        std::size_t refused;   // the copy refused...
        std::string text;      // ... and why
    } rows[] = {
        {"a range", {{Source, Target, Count}}, 0, 0, "Исходный блок " + std::to_string(Target - 1) + " пуст!"},
        // The second copy's new range, whose read fails, comes first in the
        // file; the first's, after it, holds a block in use.
        {"a plan",
         {{Source, Target + Count / 2, Count / 2}, {Source + Count / 2, Target, Count / 2}},
         Target + Count - 100,
         0,
         "Новый блок " + std::to_string(Target + Count - 100) + " используется!"},
    };
    for (const auto& row : rows) {
        WorkingFolder folder;
        Bytes file = LongIndex();
        SetFirstField(file, Target - 1, (Target - 1) % 175, -1);
        if (row.usedNew)
            SetFirstField(file, row.usedNew, 0, 7);
        WriteFile("Anim.idx", file);
        std::atomic<int> sourceReads = 0;
        std::atomic<bool> failed = false;
        std::optional<PlanRefusal> refusal;
        std::string error;
        {
            FaultHookScope hook([&](SystemCall call, const sysfile::CallDetails& details) {
                if (call != SystemCall::Read || details.file != "Anim.idx")
                    return InjectedFault{};
                if (!InNewRange(details)) {
                    ++sourceReads;
                    return InjectedFault{};
                }
                if (details.offset < BlockOffset(Target + Count / 4) || details.offset >= BlockOffset(Target + Count / 2))
                    return InjectedFault{};
                failed = true;
                return InjectedFault{EIO, 0};
            });
            // The sources' last chunk, which holds the empty block, is read
            // once that failure has come.
            const ProgressPresenter before = SetProgressPresenter([&](const ProgressStage&, std::int64_t, std::int64_t) {
                if (sourceReads == SourceChunks - 1)
                    WaitFor(failed);
            });
            try {
                const auto held = OpenIndexFile();
                refusal = MakeCopies(*held, row.copies, "test");
            } catch (const Exception& raised) {
                error = raised.Message();
            }
            SetProgressPresenter(before);
        }
        EXPECT_TRUE(failed) << row.name << ": the new range's read did not fail";
        EXPECT_EQ(error, "") << row.name;
        ASSERT_TRUE(refusal) << row.name;
        EXPECT_EQ(refusal->copy, row.refused) << row.name;
        EXPECT_EQ(refusal->text, row.text) << row.name;
        EXPECT_TRUE(ReadFile("Anim.idx") == file) << row.name;
        EXPECT_FALSE(std::filesystem::exists("Anim.idx-history")) << row.name;
    }
}

#ifndef _WIN32
// A request to stop once the sources are all read, the new ranges' read
// under way on its thread: that read stops at its next chunk, and the check
// with EInterrupted; of a range, and of a plan of many copies, which are
// read one after another; a Ctrl-C that a watch notes, and the window's
// own request alike.
TEST(LongRangeCopyTest, ARequestToStopEndsTheReadOfTheNewRangesAtTheirNextChunk)
{
    struct Row {
        const char* name;
        std::vector<PlannedCopy> copies;
        int sourceReads;  // one a chunk, or a copy of a chunk
    };
    std::vector<PlannedCopy> chunks;
    for (std::int32_t place = 0; place + ChunkBlocks <= Count; place += ChunkBlocks)
        chunks.push_back({Source + place, Target + place, std::int32_t{ChunkBlocks}});
    const Row rows[] = {
        {"a range", {{Source, Target, Count}}, SourceChunks},
        {"a plan", chunks, static_cast<int>(chunks.size())},
    };
    for (const bool byWindow : {false, true}) {
        for (const Row& row : rows) {
            const std::string name = std::string(row.name) + (byWindow ? ", by the window" : ", by SIGINT");
            WorkingFolder folder;
            WriteFile("Anim.idx", LongIndex());
            // The watch takes SIGINT from this handler and, once it ends,
            // raises the request it noted to it.
            struct sigaction quiet {};
            struct sigaction previous {};
            quiet.sa_handler = [](int) {};
            sigemptyset(&quiet.sa_mask);
            sigaction(SIGINT, &quiet, &previous);
            std::atomic<int> sourceReads = 0;
            std::atomic<bool> requested = false;
            std::atomic<int> newReadsAfter = 0;
            std::string error;
            {
                std::optional<InterruptWatch> watch;
                std::optional<InterruptRequest> windowsRequest;
                if (byWindow)
                    windowsRequest.emplace();
                else
                    watch.emplace();
                FaultHookScope hook([&](SystemCall call, const sysfile::CallDetails& details) {
                    if (call == SystemCall::Read && details.file == "Anim.idx") {
                        if (!InNewRange(details))
                            ++sourceReads;
                        else if (requested)
                            ++newReadsAfter;
                    }
                    return InjectedFault{};
                });
                // Told on the asking thread past its point of stopping:
                // after the sources' last read, the last time before it
                // waits for the new ranges.
                const ProgressPresenter before =
                    SetProgressPresenter([&](const ProgressStage&, std::int64_t, std::int64_t) {
                        if (sourceReads == row.sourceReads && !requested) {
                            if (byWindow)
                                windowsRequest->Ask();
                            else
                                std::raise(SIGINT);
                            requested = true;
                        }
                    });
                TFileStream file("Anim.idx", TFileMode::OpenShared);
                std::vector<std::size_t> inTargetOrder(row.copies.size());
                std::iota(inTargetOrder.begin(), inTargetOrder.end(), std::size_t{0});
                bool chained = false;
                // Called on the new ranges' thread after each chunk: the
                // first waits for the request.
                const auto journal = [&](const unsigned char*, std::int64_t) { WaitFor(requested); };
                try {
                    CheckPlan(file, row.copies, inTargetOrder, journal, chained, nullptr);
                } catch (const EInterrupted&) {
                    error = "interrupted";
                } catch (const Exception& raised) {
                    error = raised.Message();
                }
                SetProgressPresenter(before);
            }
            sigaction(SIGINT, &previous, nullptr);
            EXPECT_TRUE(requested) << name;
            EXPECT_EQ(error, "interrupted") << name;
            EXPECT_LE(newReadsAfter, 1) << name << ": of the new ranges' " << SourceChunks << " chunks";
        }
    }
}
#endif

} // namespace
