#include "index/BlockLayout.h"
#include "index/CopyRange.h"
#include "index/UndoChange.h"
#include "platform/Exception.h"
#include "platform/FaultInjection.h"
#include "platform/ShowMessage.h"
#include "tests/support/IndexFixture.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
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

} // namespace
