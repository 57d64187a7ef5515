#include "index/BlockLayout.h"
#include "index/CopyBlock.h"
#include "index/IndexState.h"
#include "platform/Exception.h"
#include "platform/FaultInjection.h"
#include "platform/FileStream.h"
#include "tests/support/IndexFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iostream>
#include <optional>
#include <vector>

using sysfile::InjectedFault;
using sysfile::SystemCall;

namespace {

// Blocks 200 to 211, 201 in use: the run under test copies 201 onto 210,
// far enough apart that each block is read by calls of its own.
Bytes FixtureIndex()
{
    Bytes file = EmptyIndex(12);
    SetFirstField(file, 201, 0, 9);
    return file;
}

Bytes CopiedIndex()
{
    return WithBlockCopied(FixtureIndex(), 201, 210);
}

struct Result {
    std::vector<std::string> messages;
    std::string error;  // the message of the error that left the run, if any
    std::vector<SystemCall> calls;  // every call the run made, in order
};

// One run of "copy 201 onto 210" in which the N-th system call (counted
// from 1) meets `fault`. A failure sticks: every later call of the same kind
// fails too, as on a disk that has gone bad, so that no retry hides it. An
// interruption or a short transfer happens once; `then` meets the call after.
Result RunWithFault(int n, InjectedFault fault, InjectedFault then = {})
{
    MessageRecorder recorder;
    Result result;
    int call = 0;
    std::optional<SystemCall> failing;
    const bool sticks = fault.error != 0 && fault.error != EINTR;
    FaultHookScope hook([&](SystemCall kind) {
        ++call;
        result.calls.push_back(kind);
        if (call == n) {
            if (sticks)
                failing = kind;
            return fault;
        }
        if (failing == kind)
            return fault;
        if (call == n + 1)
            return then;
        return InjectedFault{};
    });
    try {
        CopyBlock("201", "210");
    } catch (const Exception& error) {
        result.error = error.Message();
    }
    result.messages = recorder.texts;
    return result;
}

// The system calls that taking the file makes, before any is read: a
// failure among them is an open error.
std::size_t CallsOfAnOpen()
{
    std::size_t calls = 0;
    FaultHookScope hook([&](SystemCall) {
        ++calls;
        return InjectedFault{};
    });
    TFileStream file("Anim.idx");
    return calls;
}

std::vector<SystemCall> CallsOfACleanRun()
{
    std::vector<SystemCall> calls;
    MessageRecorder recorder;
    FaultHookScope hook([&](SystemCall call) {
        calls.push_back(call);
        return InjectedFault{};
    });
    CopyBlock("201", "210");
    EXPECT_EQ(recorder.texts, std::vector<std::string>{"Усё!"});
    return calls;
}

class CopyBlockFaultTest : public ::testing::Test {
protected:
    void SetUp() override { WriteFile("Anim.idx", FixtureIndex()); }

    // What must hold after every run, whatever failed in it.
    void ExpectReleasedAndWhole(const std::string& context)
    {
        EXPECT_EQ(IndexFile, nullptr) << context;
        // Asked of a second open of our own (a child process per run would
        // slow the hundreds of runs; the lock tests use one).
        EXPECT_NO_THROW(TFileStream("Anim.idx")) << context << ": the file is still held";
        const Bytes after = ReadFile("Anim.idx");
        EXPECT_TRUE(after == FixtureIndex() || after == CopiedIndex())
            << context << ": bytes changed outside the new block, or the new block is torn";
    }

    WorkingFolder folder;
};

const char* Name(SystemCall call)
{
    static const char* const names[] = {"open", "read directory", "stat", "control", "lock",
                                        "read", "write", "sync", "close"};
    return names[static_cast<int>(call)];
}

TEST_F(CopyBlockFaultTest, EveryFailingCallEndsInAnErrorAndLeavesTheFileAsItWas)
{
    const std::vector<SystemCall> calls = CallsOfACleanRun();
    const std::size_t opened = CallsOfAnOpen();
    const int errors[] = {EIO, ENOSPC, EACCES};
    std::cout << calls.size() << " system calls in one copy, each failed with " << std::size(errors) << " errors: "
              << calls.size() * std::size(errors) << " runs\n";
    for (const int error : errors) {
        for (std::size_t n = 1; n <= calls.size(); ++n) {
            WriteFile("Anim.idx", FixtureIndex());
            const Result result = RunWithFault(static_cast<int>(n), {error, 0});
            const std::string context =
                std::string(Name(calls[n - 1])) + " (call " + std::to_string(n) + ") failing with " + std::strerror(error);
            const SystemCall call = calls[n - 1];
            if (call == SystemCall::Close) {
                // The copy is flushed by then: a failing close cannot undo
                // it, and an error would make a retry find the block in use.
                EXPECT_EQ(result.error, "") << context;
                EXPECT_EQ(result.messages, std::vector<std::string>{"Усё!"}) << context;
                EXPECT_EQ(ReadFile("Anim.idx"), CopiedIndex()) << context;
                ExpectReleasedAndWhole(context);
                continue;
            }
            EXPECT_TRUE(result.messages.empty()) << context << " still showed " << result.messages.front();
            const char* expected = n <= opened
                ? "Cannot open file Anim.idx"
                : call == SystemCall::Write || call == SystemCall::Sync
                ? "Stream write error"
                : "Stream read error";
            EXPECT_EQ(result.error, expected) << context;
            ExpectReleasedAndWhole(context);
            // A failed flush, too, puts the new block back.
            EXPECT_EQ(ReadFile("Anim.idx"), FixtureIndex()) << context << " changed the file";
        }
    }
}

TEST_F(CopyBlockFaultTest, InterruptedOrShortCallsAreCompleted)
{
    const std::vector<SystemCall> calls = CallsOfACleanRun();
    const struct {
        const char* name;
        InjectedFault fault;
    } transients[] = {
#ifndef _WIN32
        // Only POSIX calls are interrupted by signals.
        {"interrupted", {EINTR, 0}},
#endif
        {"short by all but 5 bytes", {0, 5}},
        {"one byte", {0, 1}},
    };
    int runs = 0;
    for (const auto& transient : transients) {
        for (std::size_t n = 1; n <= calls.size(); ++n) {
            const SystemCall call = calls[n - 1];
            // fstat and fcntl are never interrupted, and only reads and
            // writes can come short.
            if (transient.fault.error == EINTR && (call == SystemCall::Stat || call == SystemCall::Control))
                continue;
            WriteFile("Anim.idx", FixtureIndex());
            ++runs;
            const Result result = RunWithFault(static_cast<int>(n), transient.fault);
            const std::string context = std::string(Name(call)) + " (call " + std::to_string(n) + ") " + transient.name;
            EXPECT_EQ(result.error, "") << context;
            EXPECT_EQ(result.messages, std::vector<std::string>{"Усё!"}) << context;
            EXPECT_EQ(ReadFile("Anim.idx"), CopiedIndex()) << context;
            ExpectReleasedAndWhole(context);
        }
    }
    std::cout << runs << " runs with one call interrupted or cut short\n";
}

TEST_F(CopyBlockFaultTest, AFinishedCopyReachesStableStorageBeforeItIsClosed)
{
    const std::vector<SystemCall> calls = CallsOfACleanRun();
    const auto lastWrite = std::find(calls.rbegin(), calls.rend(), SystemCall::Write).base() - calls.begin();
    const auto sync = std::find(calls.begin(), calls.end(), SystemCall::Sync) - calls.begin();
    const auto close = std::find(calls.begin(), calls.end(), SystemCall::Close) - calls.begin();
    ASSERT_GT(lastWrite, 0) << "no write";
    EXPECT_GE(sync, lastWrite) << "no flush after the last write";
    EXPECT_LT(sync, close) << "no flush before the close";
    EXPECT_LT(close, static_cast<std::ptrdiff_t>(calls.size())) << "not closed";
}

TEST_F(CopyBlockFaultTest, AReadAheadThatFailsOnceFallsBackToTheBytesAskedFor)
{
    // The first read of the run asks for more than the entry (read-ahead);
    // it fails once, and the stream reads just the bytes it needs instead.
    MessageRecorder recorder;
    int reads = 0;
    {
        FaultHookScope hook([&](SystemCall call) {
            return call == SystemCall::Read && ++reads == 1 ? InjectedFault{EIO, 0} : InjectedFault{};
        });
        CopyBlock("201", "210");
    }
    EXPECT_GT(reads, 1);
    EXPECT_EQ(recorder.texts, std::vector<std::string>{"Усё!"});
    EXPECT_EQ(ReadFile("Anim.idx"), CopiedIndex());
}

TEST_F(CopyBlockFaultTest, AWriteOrFlushThatFailsOnceIsPutBackAndFlushed)
{
    const std::vector<SystemCall> calls = CallsOfACleanRun();
    const auto write = std::find(calls.begin(), calls.end(), SystemCall::Write) - calls.begin() + 1;
    const auto sync = std::find(calls.begin(), calls.end(), SystemCall::Sync) - calls.begin() + 1;
    const struct {
        const char* name;
        int n;
        InjectedFault fault, then;
    } failures[] = {
        // The disk fills after 1000 of the 2100 bytes, for one call.
        {"partial write", static_cast<int>(write), {0, 1000}, {ENOSPC, 0}},
        {"flush", static_cast<int>(sync) - 1, {}, {EIO, 0}},
    };
    for (const auto& failure : failures) {
        WriteFile("Anim.idx", FixtureIndex());
        // Failing once: putting the block back goes through.
        const Result result = RunWithFault(failure.n, failure.fault, failure.then);
        EXPECT_EQ(result.error, "Stream write error") << failure.name;
        EXPECT_TRUE(result.messages.empty()) << failure.name;
        EXPECT_EQ(ReadFile("Anim.idx"), FixtureIndex()) << failure.name;
        const auto lastWrite = std::find(result.calls.rbegin(), result.calls.rend(), SystemCall::Write);
        EXPECT_NE(std::find(result.calls.rbegin(), lastWrite, SystemCall::Sync), lastWrite)
            << failure.name << ": the bytes put back are not flushed";
        ExpectReleasedAndWhole(failure.name);
    }
}

} // namespace
