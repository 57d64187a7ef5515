// The journal as separate processes meet it: a file reached through a
// symbolic link, two looks that find the same journal at once, and a copy
// whose flushes fail one at a time (strace's fault injection).

#include "index/BlockLayout.h"
#include "tests/cli/Strace.h"
#include "tests/support/IndexFixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

namespace fs = std::filesystem;

namespace {

// 2,000 blocks in use, then 2,000 empty ones: a range copy of the first
// onto the second is made in more than one piece.
constexpr std::int64_t Blocks = 2000;

Bytes Before()
{
    Bytes file(static_cast<std::size_t>(2 * Blocks * BlockSize), 0xFF);
    std::fill(file.begin(), file.begin() + Blocks * BlockSize, 0);
    return file;
}

const std::string Undone = "brennvik-cli: Прерванное копирование в блоки 2200–4199 отменено: блоки возвращены как были. Копирование можно просто повторить.\n";

// The folders "real", which holds Anim.idx, and "linked", whose Anim.idx is
// a symbolic link to it.
struct Through {
    const char* name;
    const char* killedIn;  // the copy killed half-way through this folder...
    const char* nextIn;    // ... and the next command run through this one
};

void PrintTo(const Through& row, std::ostream* out)
{
    *out << row.name;
}

class LinkedFileTest : public ::testing::TestWithParam<Through> {
protected:
    WorkingFolder folder;
};

TEST_P(LinkedFileTest, EveryNameOfTheFileFindsItsJournal)
{
    const Through& row = GetParam();
    if (!StraceWorks())
        GTEST_SKIP() << "strace cannot trace a program here";
    fs::create_directory("real");
    fs::create_directory("linked");
    WriteFile("real/Anim.idx", Before());
    fs::create_symlink("../real/Anim.idx", "linked/Anim.idx");

    const ProcessResult stopped =
        RunProcess(Strace, {"-f", "-o", "/dev/null", "-e", "trace=pwrite64", "-e", "inject=pwrite64:signal=KILL:when=3",
                            BRENNVIK_CLI, "-C", row.killedIn, "copy", "200", std::to_string(200 + Blocks), "--count",
                            std::to_string(Blocks)});
    ASSERT_NE(stopped.status, 0) << stopped.out;
    ASSERT_TRUE(fs::exists("real/Anim.idx-history")) << "the history is not beside the file itself";
    ASSERT_FALSE(fs::exists("linked/Anim.idx-history"));
    ASSERT_NE(ReadFile("real/Anim.idx"), Before()) << "the copy was stopped before it wrote the file";

    const ProcessResult next = RunProcess(BRENNVIK_CLI, {"-C", row.nextIn, "status", "2200"});
    EXPECT_EQ(next.status, 0) << next.err;
    EXPECT_EQ(next.out, "2200 empty\n");
    EXPECT_EQ(next.err, Undone);
    EXPECT_EQ(ReadFile("real/Anim.idx"), Before());
    EXPECT_TRUE(HistoryOf("real/Anim.idx").empty()) << "the history lists the copy undone";

    // A copy through the other name now stands: no journal is left to undo it.
    EXPECT_EQ(RunProcess(BRENNVIK_CLI, {"-C", row.nextIn, "copy", "200", "2200"}).out, "Усё!\n");
    const ProcessResult last = RunProcess(BRENNVIK_CLI, {"-C", row.killedIn, "status", "2200"});
    EXPECT_EQ(last.out, "2200 used\n");
    EXPECT_EQ(last.err, "");
}

INSTANTIATE_TEST_SUITE_P(Names, LinkedFileTest,
                         ::testing::Values(Through{"KilledThroughTheFolderThenThroughTheLink", "real", "linked"},
                                           Through{"KilledThroughTheLinkThenThroughTheFolder", "linked", "real"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TwoLooksTest, BothFindTheFileWholeWhenTheyMeetTheSameJournal)
{
    WorkingFolder folder;
    if (!StraceWorks())
        GTEST_SKIP() << "strace cannot trace a program here";
    // A single copy onto block 2200 stopped half-way: its sealed journal,
    // and a first entry of the block written.
    Bytes file = Before();
    WriteSealedJournal("Anim.idx-journal", file, 2200);
    file[static_cast<std::size_t>(BlockOffset(2200))] = 0;
    WriteFile("Anim.idx", file);

    // The first look is held up just after it takes the file shared; the
    // second finds the journal meanwhile, and the two take turns at it.
    ChildProcess first(Strace, {"-o", "/dev/null", "-e", "trace=flock", "-e", "inject=flock:delay_exit=1000000:when=1",
                                BRENNVIK_CLI, "status", "2200"});
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const ProcessResult second = RunProcess(BRENNVIK_CLI, {"status", "2200"});
    const ProcessResult firstResult = first.Wait();
    for (const ProcessResult* look : {&firstResult, &second}) {
        EXPECT_EQ(look->status, 0) << look->err;
        EXPECT_EQ(look->out, "2200 empty\n");
    }
    EXPECT_EQ((firstResult.err + second.err).find("another program"), std::string::npos);
    EXPECT_EQ(firstResult.err.empty() + second.err.empty(), 1) << "the copy is not told undone exactly once: "
                                                               << firstResult.err << second.err;
    EXPECT_EQ(ReadFile("Anim.idx"), Before());
    EXPECT_FALSE(fs::exists("Anim.idx-journal"));
}

// The flushes of a single copy, in their order: its record in the history,
// the history's folder (the history is new), the file, the record marked
// made (the commit point).
struct FailedFlush {
    const char* name;
    int when;
};

void PrintTo(const FailedFlush& row, std::ostream* out)
{
    *out << row.name;
}

class FailedFlushTest : public ::testing::TestWithParam<FailedFlush> {
protected:
    WorkingFolder folder;
};

TEST_P(FailedFlushTest, TheCopyIsUndoneAndReportedNotDone)
{
    const FailedFlush& row = GetParam();
    if (!StraceWorks())
        GTEST_SKIP() << "strace cannot trace a program here";
    WriteFile("Anim.idx", Before());
    const ProcessResult copy =
        RunProcess(Strace, {"-f", "-o", "/dev/null", "-e", "trace=fsync", "-e",
                            "inject=fsync:error=EIO:when=" + std::to_string(row.when), BRENNVIK_CLI, "copy", "200", "2200"});
    EXPECT_EQ(copy.status, 2);
    EXPECT_EQ(copy.out, "") << "told done with a flush failed";
    EXPECT_EQ(copy.err, "brennvik-cli: Stream write error.\n");
    EXPECT_EQ(ReadFile("Anim.idx"), Before());
    EXPECT_TRUE(HistoryOf("Anim.idx").empty()) << "the history lists the copy undone";
    const ProcessResult next = RunProcess(BRENNVIK_CLI, {"status", "2200"});
    EXPECT_EQ(next.out, "2200 empty\n");
    EXPECT_EQ(next.err, "");
}

INSTANTIATE_TEST_SUITE_P(Flushes, FailedFlushTest,
                         ::testing::Values(FailedFlush{"OfTheRecord", 1}, FailedFlush{"OfItsFolder", 2},
                                           FailedFlush{"OfTheFile", 3}, FailedFlush{"AtTheCommitPoint", 4}),
                         [](const auto& info) { return std::string(info.param.name); });

// Where a request to stop reaches a single copy (strace sends it as the
// call begins): from the end of its checks to its first write of Anim.idx
// the file has not changed, and the change stops there; from then on to the
// commit point it is put back.
struct StopPoint {
    const char* name;
    const char* call;  // the signal goes as the first such call begins...
    const char* path;  // ... about this file or folder, if given
    bool historyThere;  // a change is recorded before
    bool sealed;        // the record is sealed by then: else it never is
};

void PrintTo(const StopPoint& row, std::ostream* out)
{
    *out << row.name;
}

const StopPoint StopPoints[] = {
    // The first call after the checks: the history made for the record.
    {"TheHistoryMade", "openat", "Anim.idx-history", false, false},
    {"TheRecordWritten", "pwrite64", nullptr, false, false},
    {"TheRecordFlushed", "fsync", nullptr, true, true},
    // The last call before the first write: the new history's name flushed.
    {"TheFolderFlushed", "fsync", ".", false, true},
    // From the first write on, the block is put back, its modification time
    // too.
    {"TheFileWritten", "pwrite64", "Anim.idx", false, true},
    {"TheFileFlushed", "fsync", "Anim.idx", true, true},
};

class StoppedChangeTest : public ::testing::TestWithParam<std::tuple<StopPoint, int>> {
protected:
    WorkingFolder folder;
};

TEST_P(StoppedChangeTest, ChangesNothingAndEndsByTheSignal)
{
    const auto& [point, signal] = GetParam();
    if (!StraceWorks())
        GTEST_SKIP() << "strace cannot trace a program here";
    WriteFile("Anim.idx", Before());
    if (point.historyThere) {
        ASSERT_EQ(RunProcess(BRENNVIK_CLI, {"copy", "200", "3000"}).out, "Усё!\n");
    }
    const Bytes file = ReadFile("Anim.idx");
    const Bytes history = point.historyThere ? ReadFile("Anim.idx-history") : Bytes{};
    // Long past, so that any write shows.
    const fs::file_time_type modified = fs::last_write_time("Anim.idx") - std::chrono::hours(24 * 365);
    fs::last_write_time("Anim.idx", modified);

    std::vector<std::string> arguments{"-f", "-o", "trace"};
    if (point.path) {
        // In full, as its descriptor leads there (one there resolved, as
        // strace would otherwise say on standard error); one yet to be made
        // also as the program names it.
        if (fs::exists(point.path))
            arguments.insert(arguments.end(), {"-P", fs::canonical(point.path).string()});
        else
            arguments.insert(arguments.end(), {"-P", point.path, "-P", (fs::canonical(".") / point.path).string()});
    }
    arguments.insert(arguments.end(), {"-e", std::string("trace=fsync,") + point.call, "-e",
                                       std::string("inject=") + point.call + ":signal=" + sigabbrev_np(signal) + ":when=1",
                                       BRENNVIK_CLI, "copy", "200", "2200"});
    const ProcessResult copy = RunProcess(Strace, arguments);
    EXPECT_EQ(copy.signal, signal) << "exit status " << copy.status;
    EXPECT_EQ(copy.out, "");
    EXPECT_EQ(copy.err, "brennvik-cli: interrupted: nothing was changed\n");
    EXPECT_TRUE(ReadFile("Anim.idx") == file) << "Anim.idx changed";
    EXPECT_EQ(fs::last_write_time("Anim.idx"), modified) << "Anim.idx's modification time moved";
    if (!point.sealed) {
        const Bytes trace = ReadFile("trace");
        EXPECT_EQ(std::string(trace.begin(), trace.end()).find("fsync("), std::string::npos)
            << "the record was sealed and flushed after the request";
    }
    if (point.historyThere) {
        EXPECT_TRUE(ReadFile("Anim.idx-history") == history) << "the history changed";
    } else {
        EXPECT_FALSE(fs::exists("Anim.idx-history")) << "a history was left";
    }
}

INSTANTIATE_TEST_SUITE_P(Points, StoppedChangeTest,
                         ::testing::Combine(::testing::ValuesIn(StopPoints), ::testing::Values(SIGINT, SIGTERM, SIGHUP)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + "By" +
                                    sigabbrev_np(std::get<1>(info.param));
                         });

TEST(InterruptedRecoveryTest, ACtrlCWhileACopyIsUndoneWaitsUntilItIsWhole)
{
    WorkingFolder folder;
    if (!StraceWorks())
        GTEST_SKIP() << "strace cannot trace a program here";
    WriteFile("Anim.idx", Before());
    RunProcess(Strace, {"-f", "-o", "/dev/null", "-e", "trace=pwrite64", "-e", "inject=pwrite64:signal=KILL:when=3",
                        BRENNVIK_CLI, "copy", "200", std::to_string(200 + Blocks), "--count", std::to_string(Blocks)});
    ASSERT_TRUE(fs::exists("Anim.idx-history"));
    ASSERT_NE(ReadFile("Anim.idx"), Before()) << "the copy was stopped before it wrote the file";

    // SIGINT at the second write of the undoing: the undoing goes on until
    // the file is whole again, the look is answered, and the program says
    // what became of the file and ends by the signal.
    const ProcessResult interrupted =
        RunProcess(Strace, {"-f", "-o", "/dev/null", "-e", "trace=pwrite64", "-e", "inject=pwrite64:signal=INT:when=2",
                            BRENNVIK_CLI, "status", "2200"});
    EXPECT_EQ(interrupted.status, -1) << "not ended by the signal";
    EXPECT_EQ(interrupted.out, "2200 empty\n");
    EXPECT_TRUE(interrupted.err.ends_with(
        "brennvik-cli: interrupted: the interrupted copy was undone, and nothing else was changed\n"))
        << interrupted.err;
    EXPECT_EQ(ReadFile("Anim.idx"), Before()) << "the undoing was cut short";
    EXPECT_TRUE(HistoryOf("Anim.idx").empty()) << "the history lists the copy undone";
}

} // namespace
