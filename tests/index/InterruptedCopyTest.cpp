// Copies really interrupted: a child process of the test copies, its reads
// and writes made slow through the fault seam, and the test sends it a
// signal before the copy writes, while it writes, or once the copy is
// flushed. Every way, the process ends with that signal, and the file holds
// either its old bytes or the whole copy, never a part of it.

#include "index/BlockLayout.h"
#include "index/CopyBlock.h"
#include "index/CopyRange.h"
#include "platform/FaultInjection.h"
#include "tests/support/IndexFixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using sysfile::InjectedFault;
using sysfile::SystemCall;

namespace {

constexpr std::int32_t Blocks = 40;

// Blocks 200 to 299: 200 to 239 in use, the rest empty. Copies go from 200
// on onto 250 on.
Bytes FixtureIndex()
{
    Bytes file = EmptyIndex(100);
    for (std::int32_t i = 0; i < Blocks; ++i)
        SetFirstField(file, 200 + i, i % 175, i);
    return file;
}

Bytes CopiedIndex(std::int32_t count)
{
    Bytes file = FixtureIndex();
    for (std::int32_t i = 0; i < count; ++i)
        file = WithBlockCopied(file, 200 + i, 250 + i);
    return file;
}

// When the test sends the signal: the child tells of each stage through a
// pipe and lingers in it.
enum class When { Reading, Writing, Closing };

struct Interruption {
    const char* name;
    int signal;
    When when;
    std::int32_t count;  // 0: the single copy
    bool ignored = false;  // the child ignores the signal, as under nohup
};

void PrintTo(const Interruption& row, std::ostream* out)
{
    *out << row.name;
}

// The child: copies with every read and write slowed and every write cut to
// a hundred bytes, telling the parent through `tell` when it first reads,
// when some bytes of the copy are written (a signal then, unheld, would
// tear the new block) and when it closes.
[[noreturn]] void CopyInChild(int tell, std::int32_t count, int ignoredSignal)
{
    if (ignoredSignal)
        std::signal(ignoredSignal, SIG_IGN);
    // The parent stops listening once it has sent its signal; a copy that
    // goes on to its end says "Усё!" to nobody.
    std::signal(SIGPIPE, SIG_IGN);
    if (!std::freopen("/dev/null", "w", stdout))
        _exit(3);
    // SIGQUIT would leave a core file behind.
    const rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    bool toldRead = false, toldWrite = false, toldClose = false;
    int writes = 0;
    sysfile::SetFaultHook([&](SystemCall call, const sysfile::CallDetails& details) {
        const auto tellOnce = [&](bool& told, char stage) {
            if (!told && write(tell, &stage, 1) == 1)
                told = true;
        };
        switch (call) {
        case SystemCall::Read:
            tellOnce(toldRead, 'r');
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            return InjectedFault{};
        case SystemCall::Write:
        case SystemCall::Copy:
            // The journal's writes come first and are not held: the signal
            // goes out once the file itself is being written.
            if (details.file == "Anim.idx" && ++writes == 5)
                tellOnce(toldWrite, 'w');
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            return InjectedFault{0, 100};
        case SystemCall::Close:
            if (details.file == "Anim.idx")
                tellOnce(toldClose, 'c');
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            return InjectedFault{};
        default:
            return InjectedFault{};
        }
    });
    if (count)
        CopyRange("200", "250", count);
    else
        CopyBlock("200", "250");
    _exit(0);
}

class InterruptedCopyTest : public ::testing::TestWithParam<Interruption> {
protected:
    WorkingFolder folder;
};

TEST_P(InterruptedCopyTest, EndsWithTheSignalAndLeavesTheFileWhole)
{
    const Interruption& row = GetParam();
    WriteFile("Anim.idx", FixtureIndex());
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    const pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        close(pipeEnds[0]);
        CopyInChild(pipeEnds[1], row.count, row.ignored ? row.signal : 0);
    }
    close(pipeEnds[1]);
    const char awaited = row.when == When::Reading ? 'r' : row.when == When::Writing ? 'w' : 'c';
    char stage = 0;
    while (stage != awaited && read(pipeEnds[0], &stage, 1) == 1) {
    }
    close(pipeEnds[0]);
    EXPECT_EQ(stage, awaited) << "the child never reached that stage";
    kill(child, row.signal);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);

    if (row.ignored) {
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "an ignored signal ended the child: " << status;
    } else {
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == row.signal)
            << "the child did not end with its signal: status " << status;
    }
    const Bytes copied = CopiedIndex(row.count ? row.count : 1);
    const Bytes after = ReadFile("Anim.idx");
    // Signalled before the first write, the copy never starts; from the
    // first write on, it is finished (and flushed) before the signal acts.
    EXPECT_EQ(after, row.when == When::Reading ? FixtureIndex() : copied)
        << (after == FixtureIndex() ? "the file is as it was" : after == copied ? "the copy is whole" : "the copy is torn");
}

const Interruption Interruptions[] = {
    {"RangeInterruptedWhileReading", SIGINT, When::Reading, Blocks},
    {"RangeInterruptedWhileWriting", SIGINT, When::Writing, Blocks},
    {"RangeTerminatedWhileWriting", SIGTERM, When::Writing, Blocks},
    {"RangeHungUpWhileWriting", SIGHUP, When::Writing, Blocks},
    {"RangeQuitWhileWriting", SIGQUIT, When::Writing, Blocks},
    {"RangeTerminatedWhileClosing", SIGTERM, When::Closing, Blocks},
    {"BlockTerminatedWhileReading", SIGTERM, When::Reading, 0},
    {"BlockInterruptedWhileWriting", SIGINT, When::Writing, 0},
    {"BlockTerminatedWhileWriting", SIGTERM, When::Writing, 0},
    {"BlockHungUpWhileWriting", SIGHUP, When::Writing, 0},
    {"BlockQuitWhileWriting", SIGQUIT, When::Writing, 0},
    {"BlockHungUpWhileClosing", SIGHUP, When::Closing, 0},
    {"RangeHungUpUnderNohup", SIGHUP, When::Writing, Blocks, true},
};

INSTANTIATE_TEST_SUITE_P(Signals, InterruptedCopyTest, ::testing::ValuesIn(Interruptions),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
