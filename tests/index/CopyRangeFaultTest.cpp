#include "index/BlockLayout.h"
#include "index/CopyPlan.h"
#include "index/CopyRange.h"
#include "platform/Exception.h"
#include "platform/FaultInjection.h"
#include "platform/FileStream.h"
#include "tests/support/IndexFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <new>
#include <string>
#include <vector>

using sysfile::InjectedFault;
using sysfile::SystemCall;

namespace {

// Blocks 200 to 211, 201 to 203 in use: the runs copy them onto 208 to 210.
Bytes FixtureIndex()
{
    Bytes file = EmptyIndex(12);
    for (const std::int32_t number : {201, 202, 203})
        SetFirstField(file, number, number - 200, 5);
    return file;
}

Bytes CopiedIndex()
{
    Bytes file = FixtureIndex();
    for (const std::int32_t number : {201, 202, 203})
        file = WithBlockCopied(file, number, number + 7);
    return file;
}

struct Result {
    std::vector<std::string> messages;
    std::string error;
    int writes = 0;  // write calls made
    int syncs = 0;   // flushes made
    std::vector<SystemCall> calls;  // every call the run made on Anim.idx, in order
};

// One range copy in which every write or copy to Anim.idx moves one block at
// the most, so the range is written in three calls, and the `failing`-th of
// those calls, or the flush when `failing` is 0, fails once with `error`.
// The journal's calls go through untouched.
Result RunWithFailure(int failing, int error)
{
    MessageRecorder recorder;
    Result result;
    {
        FaultHookScope hook([&](SystemCall call, const sysfile::CallDetails& details) {
            if (details.file != "Anim.idx")
                return InjectedFault{};
            result.calls.push_back(call);
            if (call == SystemCall::Sync && failing == 0 && ++result.syncs == 1)
                return InjectedFault{error, 0};
            if (call != SystemCall::Write && call != SystemCall::Copy)
                return InjectedFault{};
            ++result.writes;
            return result.writes == failing ? InjectedFault{error, 0}
                                            : InjectedFault{0, static_cast<std::size_t>(BlockSize)};
        });
        try {
            CopyRange("201", "208", 3);
        } catch (const Exception& error) {
            result.error = error.Message();
        }
    }
    result.messages = recorder.texts;
    return result;
}

class CopyRangeFaultTest : public ::testing::Test {
protected:
    void SetUp() override { WriteFile("Anim.idx", FixtureIndex()); }

    WorkingFolder folder;
};

TEST_F(CopyRangeFaultTest, WrittenInPiecesTheRangeIsCopiedWhole)
{
    const Result result = RunWithFailure(-1, 0);
    EXPECT_EQ(result.writes, 3);
    EXPECT_EQ(result.messages, std::vector<std::string>{"Усё!"});
    EXPECT_EQ(ReadFile("Anim.idx"), CopiedIndex());
}

TEST_F(CopyRangeFaultTest, AFailingWriteOrFlushLeavesEveryNewBlockAsItWas)
{
    // Each write of the range in turn, then the flush after all of them.
    for (const int failing : {1, 2, 3, 0}) {
        for (const int error : {EIO, ENOSPC}) {
            WriteFile("Anim.idx", FixtureIndex());
            const Result result = RunWithFailure(failing, error);
            const std::string context = (failing ? "write " + std::to_string(failing) : std::string("flush")) +
                                        " failing with " + std::to_string(error);
            EXPECT_EQ(result.error, "Stream write error") << context;
            EXPECT_TRUE(result.messages.empty()) << context;
            EXPECT_EQ(ReadFile("Anim.idx"), FixtureIndex()) << context << ": not all or nothing";
            EXPECT_NO_THROW(TFileStream("Anim.idx")) << context << ": the file is still held";
            EXPECT_FALSE(std::filesystem::exists("Anim.idx-journal")) << context;
            const auto lastWrite = std::find_if(result.calls.rbegin(), result.calls.rend(), [](SystemCall call) {
                return call == SystemCall::Write || call == SystemCall::Copy;
            });
            EXPECT_NE(std::find(result.calls.rbegin(), lastWrite, SystemCall::Sync), lastWrite)
                << context << ": the bytes put back are not flushed";
        }
    }
}

TEST_F(CopyRangeFaultTest, APutBackThatFailsTooLeavesTheRecordAndTheNextOpenUndoesTheCopy)
{
    // The first block reaches the file, then the disk fails for good: the
    // range is part copied, and putting it back fails as well.
    MessageRecorder recorder;
    std::string error;
    {
        int writes = 0;
        FaultHookScope hook([&](SystemCall call, const sysfile::CallDetails& details) {
            if (details.file != "Anim.idx" || (call != SystemCall::Write && call != SystemCall::Copy))
                return InjectedFault{};
            return ++writes == 1 ? InjectedFault{0, static_cast<std::size_t>(BlockSize)} : InjectedFault{EIO, 0};
        });
        try {
            CopyRange("201", "208", 3);
        } catch (const Exception& raised) {
            error = raised.Message();
        }
    }
    EXPECT_EQ(error, "Stream write error; the interrupted copy will be undone the next time Anim.idx is opened");
    EXPECT_TRUE(recorder.texts.empty());
    EXPECT_EQ(ReadFile("Anim.idx"), WithBlockCopied(FixtureIndex(), 201, 208)) << "the fault did not part copy";
    EXPECT_TRUE(std::filesystem::exists("Anim.idx-history"));
    EXPECT_TRUE(HistoryOf("Anim.idx").empty()) << "the history lists a copy that did not stand";

    // Any command that opens the file next undoes the copy first.
    CopyRange("201", "208", 3);
    EXPECT_EQ(recorder.texts, (std::vector<std::string>{
                                  "Прерванное копирование в блоки 208–210 отменено: блоки возвращены как были. Копирование можно просто повторить.", "Усё!"}));
    EXPECT_EQ(ReadFile("Anim.idx"), CopiedIndex());
    EXPECT_EQ(HistoryOf("Anim.idx"), std::vector<std::string>{"window 201 208 --count 3"});
}

TEST_F(CopyRangeFaultTest, AnErrorNotOurOwnInTheMiddleIsPutBackAtOnce)
{
    // Memory runs out after the first block is written.
    MessageRecorder recorder;
    {
        int writes = 0;
        FaultHookScope hook([&](SystemCall call, const sysfile::CallDetails& details) {
            if (details.file != "Anim.idx" || (call != SystemCall::Write && call != SystemCall::Copy))
                return InjectedFault{};
            if (++writes == 2)
                throw std::bad_alloc();
            return InjectedFault{0, static_cast<std::size_t>(BlockSize)};
        });
        EXPECT_THROW(CopyRange("201", "208", 3), std::bad_alloc);
    }
    EXPECT_EQ(ReadFile("Anim.idx"), FixtureIndex());
    EXPECT_TRUE(HistoryOf("Anim.idx").empty());
    // Put back then and there: the next open finds nothing to undo.
    CopyRange("201", "208", 3);
    EXPECT_EQ(recorder.texts, std::vector<std::string>{"Усё!"});
}

TEST_F(CopyRangeFaultTest, WhereTheSystemCannotCopyInsideAFileTheRangeIsReadAndWritten)
{
    // Older kernels, and file systems that cannot, refuse the first copy.
    for (const int error : {ENOSYS, EXDEV, EINVAL, EOPNOTSUPP}) {
        WriteFile("Anim.idx", FixtureIndex());
        MessageRecorder recorder;
        int writes = 0;
        {
            FaultHookScope hook([&](SystemCall call, const sysfile::CallDetails& details) {
                if (details.file == "Anim.idx" && call == SystemCall::Write)
                    ++writes;
                return call == SystemCall::Copy ? InjectedFault{error, 0} : InjectedFault{};
            });
            CopyRange("201", "208", 3);
        }
        EXPECT_EQ(recorder.texts, std::vector<std::string>{"Усё!"}) << error;
        EXPECT_EQ(ReadFile("Anim.idx"), CopiedIndex()) << error;
        EXPECT_GT(writes, 0) << error;
    }
}

TEST_F(CopyRangeFaultTest, AFailingCloseAfterTheFlushLeavesTheCopyMade)
{
    // A retry of a copy reported failed would find the new range in use.
    MessageRecorder recorder;
    {
        FaultHookScope hook([](SystemCall call) { return call == SystemCall::Close ? InjectedFault{EIO, 0} : InjectedFault{}; });
        CopyRange("201", "208", 3);
    }
    EXPECT_EQ(recorder.texts, std::vector<std::string>{"Усё!"});
    EXPECT_EQ(ReadFile("Anim.idx"), CopiedIndex());
    EXPECT_NO_THROW(TFileStream("Anim.idx")) << "the file is still held";
}

TEST_F(CopyRangeFaultTest, AFailingReadWritesNothing)
{
    MessageRecorder recorder;
    std::string error;
    {
        FaultHookScope hook([](SystemCall call) { return call == SystemCall::Read ? InjectedFault{EIO, 0} : InjectedFault{}; });
        try {
            CopyRange("201", "208", 3);
        } catch (const Exception& raised) {
            error = raised.Message();
        }
    }
    EXPECT_EQ(error, "Stream read error");
    EXPECT_TRUE(recorder.texts.empty());
    EXPECT_EQ(ReadFile("Anim.idx"), FixtureIndex());
}

TEST_F(CopyRangeFaultTest, AReadThatFailsWhereTheRangeIsReadAndWrittenIsPutBackToo)
{
    // 130 blocks in use onto 130 empty ones: more than two chunks, so that
    // the first is written before the second is read.
    Bytes before = EmptyIndex(260);
    for (std::int32_t number = 200; number < 330; ++number)
        SetFirstField(before, number, 0, number);
    WriteFile("Anim.idx", before);
    MessageRecorder recorder;
    std::string error;
    int writes = 0;
    {
        // The system refuses to copy inside the file (Windows never can);
        // the first read after the range's first write fails.
        FaultHookScope hook([&](SystemCall call, const sysfile::CallDetails& details) {
            if (call == SystemCall::Copy)
                return InjectedFault{ENOSYS, 0};
            if (details.file == "Anim.idx" && call == SystemCall::Write)
                ++writes;
            return writes > 0 && call == SystemCall::Read && details.file == "Anim.idx" ? InjectedFault{EIO, 0}
                                                                                       : InjectedFault{};
        });
        try {
            CopyRange("200", "330", 130);
        } catch (const Exception& raised) {
            error = raised.Message();
        }
    }
    EXPECT_EQ(error, "Stream read error");
    EXPECT_TRUE(recorder.texts.empty());
    EXPECT_GT(writes, 0) << "the range was not part written before the read failed";
    EXPECT_EQ(ReadFile("Anim.idx"), before);
    EXPECT_FALSE(std::filesystem::exists("Anim.idx-journal"));
}

TEST_F(CopyRangeFaultTest, ARefusedRangeMakesNoHistoryAndAHistoryThatCannotBeMadeWaitsForTheRefusal)
{
    // 205 is in use: the range onto 204 to 206 is refused at its second block.
    Bytes file = FixtureIndex();
    SetFirstField(file, 205, 0, 1);
    const struct {
        const char* name;
        const char* target;
        std::string message;
        std::string error;
    } rows[] = {
        {"refused", "204", "Новый блок 205 используется!", ""},
        {"accepted", "208", "", "Cannot create file Anim.idx-history"},
    };
    for (const auto& row : rows) {
        for (const bool creationFails : {false, true}) {
            WriteFile("Anim.idx", file);
            std::filesystem::remove("Anim.idx-history");
            MessageRecorder recorder;
            std::string error;
            int creations = 0;
            {
                FaultHookScope hook([&](SystemCall call) {
                    if (call != SystemCall::Create)
                        return InjectedFault{};
                    ++creations;
                    return creationFails ? InjectedFault{EACCES, 0} : InjectedFault{};
                });
                try {
                    CopyRange("201", row.target, 3);
                } catch (const Exception& raised) {
                    error = raised.Message();
                }
            }
            const std::string context = std::string(row.name) + (creationFails ? ", no file can be made" : "");
            if (row.message.empty()) {
                EXPECT_EQ(error, creationFails ? row.error : "") << context;
                EXPECT_EQ(recorder.texts, creationFails ? std::vector<std::string>{} : std::vector<std::string>{"Усё!"})
                    << context;
            } else {
                EXPECT_EQ(error, "") << context;
                EXPECT_EQ(recorder.texts, std::vector<std::string>{row.message}) << context;
                EXPECT_EQ(creations, 0) << context << ": a history was made for a refused range";
                EXPECT_EQ(ReadFile("Anim.idx"), file) << context;
            }
            EXPECT_EQ(std::filesystem::exists("Anim.idx-history"), row.message.empty() && !creationFails) << context;
        }
    }
}

// A range of 8200 blocks whose old bytes all differ: its record passes the
// 16 MiB it gathers in memory while the range is still checked, and is
// written out then. The history cannot be made, and the last new block is
// in use: the refusal is the answer, not the failure met before it.
TEST_F(CopyRangeFaultTest, AHistoryThatCannotBeMadeWhileALongRangeIsCheckedWaitsForItsRefusal)
{
    constexpr std::int32_t Count = 8200;
    Bytes file = EmptyIndex(2 * Count + 10);
    for (std::int32_t number = 201; number < 201 + Count; ++number)
        SetFirstField(file, number, 0, number);
    const std::int32_t target = 201 + Count;
    SetFirstField(file, target + Count - 1, 0, 1);
    WriteFile("Anim.idx", file);
    MessageRecorder recorder;
    int creations = 0;
    {
        FaultHookScope hook([&](SystemCall call) {
            if (call != SystemCall::Create)
                return InjectedFault{};
            ++creations;
            return InjectedFault{EACCES, 0};
        });
        EXPECT_NO_THROW(CopyRange("201", std::to_string(target), Count));
    }
    EXPECT_EQ(creations, 1) << "the record was not written out while the range was checked";
    EXPECT_EQ(recorder.texts, std::vector<std::string>{"Новый блок " + std::to_string(target + Count - 1) + " используется!"});
    EXPECT_EQ(ReadFile("Anim.idx"), file);
}

TEST_F(CopyRangeFaultTest, ARefusedRangeOrADryRunLeavesAHistoryAsItWas)
{
    CopyRange("201", "208", 3);
    const Bytes history = ReadFile("Anim.idx-history");
    std::filesystem::last_write_time("Anim.idx-history",
                                     std::filesystem::file_time_type::clock::now() - std::chrono::hours(24));
    // As the file system keeps it, in its own units.
    const auto long_ago = std::filesystem::last_write_time("Anim.idx-history");
    MessageRecorder recorder;
    CopyRange("202", "209", 1);
    ApplyPlan({{201, 211, 1}}, true, "apply test.plan");
    EXPECT_EQ(recorder.texts, std::vector<std::string>{"Новый блок 209 используется!"});
    EXPECT_EQ(ReadFile("Anim.idx-history"), history);
    EXPECT_EQ(std::filesystem::last_write_time("Anim.idx-history"), long_ago);
}

} // namespace
