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
#include <filesystem>
#include <iostream>
#include <optional>
#include <vector>

using sysfile::InjectedFault;
using sysfile::SystemCall;
namespace fs = std::filesystem;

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

// A system call and the file it was about.
struct Call {
    SystemCall kind;
    std::string file;
    bool operator==(const Call&) const = default;
};

struct Result {
    std::vector<std::string> messages;
    std::string error;  // the message of the error that left the run, if any
    std::vector<Call> calls;  // every call the run made, in order
};

// The place after the last call of `calls` that is `wanted`; 0 when none is.
std::ptrdiff_t After(const std::vector<Call>& calls, const Call& wanted)
{
    return std::find(calls.rbegin(), calls.rend(), wanted).base() - calls.begin();
}

// The place of the first call of `calls` that is `wanted`, counted from 1.
std::ptrdiff_t First(const std::vector<Call>& calls, const Call& wanted)
{
    return std::find(calls.begin(), calls.end(), wanted) - calls.begin() + 1;
}

const Call IndexWrite{SystemCall::Write, "Anim.idx"};
const Call IndexSync{SystemCall::Sync, "Anim.idx"};
const Call IndexClose{SystemCall::Close, "Anim.idx"};
const Call HistoryWrite{SystemCall::Write, "Anim.idx-history"};
const Call HistorySync{SystemCall::Sync, "Anim.idx-history"};
const Call FolderSync{SystemCall::FolderSync, "."};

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
    FaultHookScope hook([&](SystemCall kind, const sysfile::CallDetails& details) {
        ++call;
        result.calls.push_back({kind, details.file});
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

std::vector<Call> CallsOfACleanRun()
{
    std::vector<Call> calls;
    MessageRecorder recorder;
    FaultHookScope hook([&](SystemCall call, const sysfile::CallDetails& details) {
        calls.push_back({call, details.file});
        return InjectedFault{};
    });
    CopyBlock("201", "210");
    EXPECT_EQ(recorder.texts, std::vector<std::string>{"Усё!"});
    return calls;
}

// The history of a copy onto 209, made before: a copy then appends to it.
Bytes HistoryOfAnEarlierCopy()
{
    WriteFile("Anim.idx", FixtureIndex());
    MessageRecorder quiet;
    CopyBlock("201", "209");
    const Bytes history = ReadFile("Anim.idx-history");
    fs::remove("Anim.idx-history");
    return history;
}

// Run with no history beside the file (the copy makes it), and with one
// that holds a change already.
class CopyBlockFaultTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        if (GetParam())
            earlierHistory = HistoryOfAnEarlierCopy();
        heldBefore = GetParam() ? 1 : 0;
        Reset();
    }

    void Reset()
    {
        WriteFile("Anim.idx", FixtureIndex());
        fs::remove("Anim.idx-history");
        if (!earlierHistory.empty())
            WriteFile("Anim.idx-history", earlierHistory);
    }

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
    Bytes earlierHistory;
    std::size_t heldBefore = 0;
};

INSTANTIATE_TEST_SUITE_P(HistoryNewOrThere, CopyBlockFaultTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "HistoryThere" : "HistoryMade";
                         });

const char* Name(SystemCall call)
{
    static const char* const names[] = {"open", "read directory", "stat", "control", "lock",   "read",
                                        "write", "sync", "close", "copy", "create", "delete", "folder sync",
                                        "resolve", "resize", "rename"};
    return names[static_cast<int>(call)];
}

// What a run must end in whose `n`-th call, and every later one of its
// kind, fails: an error, or the copy made where the failure comes too late
// to matter (a close once the copy is flushed).
struct Outcome {
    std::string error;
    bool copied = false;     // as the run leaves the file
    bool undoneNext = false;  // the next open undoes the copy, and says so
};

const std::string UndoPending = "Stream write error; the interrupted copy will be undone the next time Anim.idx is opened";
const std::string Unsettled = "Stream write error; whether the copy stands is settled the next time Anim.idx is opened";

Outcome Expected(const std::vector<Call>& calls, std::size_t n, std::size_t opened)
{
    const Call& call = calls[n - 1];
    const bool recordSealed = static_cast<std::ptrdiff_t>(n) > First(calls, HistorySync);
    const bool copyFlushed = static_cast<std::ptrdiff_t>(n) > First(calls, IndexSync);
    if (n <= opened)
        return {"Cannot open file Anim.idx"};
    switch (call.kind) {
    case SystemCall::Close:
        return {"", true};
    case SystemCall::Create:
        return {"Cannot create file Anim.idx-history"};
    case SystemCall::Resolve:
        return {"Cannot open file Anim.idx"};
    case SystemCall::Stat:
        // The index file's size, and the history's, asked of its handle as
        // soon as it is open (after the checks of a POSIX open), are reads;
        // the others ask whether a name is there, or are part of an open.
#ifdef _WIN32
        if (call.file == "Anim.idx" || (n >= 2 && calls[n - 2] == Call{SystemCall::Open, call.file}))
#else
        if (call.file == "Anim.idx" || (n >= 2 && calls[n - 2] == Call{SystemCall::Control, call.file}))
#endif
            return {"Stream read error"};
        [[fallthrough]];
    case SystemCall::Open:
    case SystemCall::Control:
        return {"Cannot open file " + call.file};
    case SystemCall::Read:
        return {"Stream read error"};
    case SystemCall::Write:
    case SystemCall::Sync:
        // The state Made, and Pending again, cannot be made sure: the copy
        // stays, flushed, and its record, Pending, undoes it next time.
        if (copyFlushed)
            return {Unsettled, true, true};
        // A write or flush that fails for good once the file is being
        // written fails the putting back as well.
        if (recordSealed)
            return {UndoPending, false, true};
        [[fallthrough]];
    default:
        return {"Stream write error"};
    }
}

TEST_P(CopyBlockFaultTest, EveryFailingCallEndsInAnErrorAndLeavesTheFileAsItWas)
{
    const std::vector<Call> calls = CallsOfACleanRun();
    const std::size_t opened = CallsOfAnOpen();
    const int errors[] = {EIO, ENOSPC, EACCES};
    std::cout << calls.size() << " system calls in one copy, each failed with " << std::size(errors) << " errors: "
              << calls.size() * std::size(errors) << " runs\n";
    for (const int error : errors) {
        for (std::size_t n = 1; n <= calls.size(); ++n) {
            Reset();
            const Result result = RunWithFault(static_cast<int>(n), {error, 0});
            const Call& call = calls[n - 1];
            const std::string context = std::string(Name(call.kind)) + " of " + call.file + " (call " +
                                        std::to_string(n) + ") failing with " + std::strerror(error);
            const Outcome expected = Expected(calls, n, opened);
            EXPECT_EQ(result.error, expected.error) << context;
            EXPECT_EQ(result.messages, expected.copied && expected.error.empty() ? std::vector<std::string>{"Усё!"}
                                                                                 : std::vector<std::string>{})
                << context;
            ExpectReleasedAndWhole(context);
            // A failed flush, too, puts the new block back.
            EXPECT_EQ(ReadFile("Anim.idx"), expected.copied ? CopiedIndex() : FixtureIndex()) << context;
            // The history agrees with the file: the next run finds the copy
            // made, or undoes it and says so, and copies again.
            MessageRecorder recorder;
            CopyBlock("201", "210");
            const std::vector<std::string> undone = {
                "Прерванное копирование в блок 210 отменено: блок возвращён как был. Копирование можно просто повторить.",
                "Усё!"};
            EXPECT_EQ(recorder.texts, expected.undoneNext                      ? undone
                                      : expected.copied                        ? std::vector<std::string>{"Новый блок используется!"}
                                                                               : std::vector<std::string>{"Усё!"})
                << context;
            EXPECT_EQ(ReadFile("Anim.idx"), CopiedIndex()) << context;
            EXPECT_EQ(HistoryOf("Anim.idx").size(), 1u + heldBefore) << context << ": the history does not list the copy once";
        }
    }
}

TEST_P(CopyBlockFaultTest, InterruptedOrShortCallsAreCompleted)
{
    const std::vector<Call> calls = CallsOfACleanRun();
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
            const SystemCall call = calls[n - 1].kind;
            // stat, lstat, fcntl and unlink are never interrupted, and only reads
            // and writes can come short.
            if (transient.fault.error == EINTR &&
                (call == SystemCall::Stat || call == SystemCall::Resolve || call == SystemCall::Control ||
                 call == SystemCall::Delete))
                continue;
            Reset();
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

TEST_P(CopyBlockFaultTest, TheJournalIsOnStableStorageBeforeTheFileChangesAndTheCopyBeforeItIsClosed)
{
    const std::vector<Call> calls = CallsOfACleanRun();
    const auto firstWrite = First(calls, IndexWrite);
    ASSERT_LE(firstWrite, static_cast<std::ptrdiff_t>(calls.size())) << "no write";
    const std::vector<Call> beforeTheFile(calls.begin(), calls.begin() + firstWrite);
    EXPECT_GT(First(beforeTheFile, HistorySync), After(beforeTheFile, HistoryWrite)) << "the record is not flushed";
    if (heldBefore == 0) {
        EXPECT_GT(First(beforeTheFile, FolderSync), First(beforeTheFile, {SystemCall::Create, "Anim.idx-history"}))
            << "the history's name is not flushed";
        EXPECT_LT(First(beforeTheFile, FolderSync), firstWrite) << "the history's name is not flushed";
    } else {
        EXPECT_EQ(After(calls, FolderSync), 0) << "a history already there is flushed in its folder again";
    }
    const auto sync = First(calls, IndexSync);
    EXPECT_GT(sync, After(calls, IndexWrite)) << "no flush after the last write";
    // The commit point: the record marked made and flushed once the copy is.
    const std::vector<Call> afterTheCopy(calls.begin() + sync, calls.end());
    EXPECT_LT(First(afterTheCopy, HistoryWrite), First(afterTheCopy, HistorySync))
        << "the record is not marked made after the copy is flushed";
    EXPECT_LE(First(afterTheCopy, HistorySync), static_cast<std::ptrdiff_t>(afterTheCopy.size()))
        << "the record marked made is not flushed";
    EXPECT_EQ(After(afterTheCopy, FolderSync), 0) << "a flush of the folder is waited for after the copy";
    const auto syncs = std::count_if(calls.begin(), calls.end(), [](const Call& call) {
        return call.kind == SystemCall::Sync || call.kind == SystemCall::FolderSync;
    });
    EXPECT_EQ(syncs, heldBefore == 0 ? 4 : 3) << "a copy costs more flushes than it needs";
}

TEST_P(CopyBlockFaultTest, AReadAheadThatFailsOnceFallsBackToTheBytesAskedFor)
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

TEST_P(CopyBlockFaultTest, AWriteOrFlushThatFailsOnceIsPutBackAndFlushed)
{
    const std::vector<Call> calls = CallsOfACleanRun();
    const auto write = First(calls, IndexWrite);
    const auto sync = First(calls, IndexSync);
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
        Reset();
        // Failing once: putting the block back goes through.
        const Result result = RunWithFault(failure.n, failure.fault, failure.then);
        EXPECT_EQ(result.error, "Stream write error") << failure.name;
        EXPECT_TRUE(result.messages.empty()) << failure.name;
        EXPECT_EQ(ReadFile("Anim.idx"), FixtureIndex()) << failure.name;
        EXPECT_GT(After(result.calls, IndexSync), After(result.calls, IndexWrite))
            << failure.name << ": the bytes put back are not flushed";
        EXPECT_EQ(HistoryOf("Anim.idx").size(), heldBefore) << failure.name << ": the history lists a copy undone";
        ExpectReleasedAndWhole(failure.name);
    }
}

TEST_P(CopyBlockFaultTest, ARecordThatCannotBeReadBackStaysAndTheErrorSaysSo)
{
    // The write of the block fails, and by then the record cannot be read
    // back: nothing can be put back from it, and it must stay while the
    // error promises that the next open deals with it.
    MessageRecorder recorder;
    std::string error;
    {
        bool writeFailed = false;
        FaultHookScope hook([&](SystemCall call, const sysfile::CallDetails& details) {
            if (call == SystemCall::Write && details.file == "Anim.idx") {
                writeFailed = true;
                return InjectedFault{EIO, 0};
            }
            if (writeFailed && call == SystemCall::Read && details.file == "Anim.idx-history")
                return InjectedFault{EIO, 0};
            return InjectedFault{};
        });
        try {
            CopyBlock("201", "210");
        } catch (const Exception& raised) {
            error = raised.Message();
        }
    }
    EXPECT_EQ(error, UndoPending);
    EXPECT_TRUE(recorder.texts.empty());
    EXPECT_EQ(ReadFile("Anim.idx"), FixtureIndex());
    // The next open plays it back, and says so.
    CopyBlock("201", "210");
    EXPECT_EQ(recorder.texts.front(),
              "Прерванное копирование в блок 210 отменено: блок возвращён как был. Копирование можно просто повторить.");
    EXPECT_EQ(ReadFile("Anim.idx"), CopiedIndex());
}

} // namespace
