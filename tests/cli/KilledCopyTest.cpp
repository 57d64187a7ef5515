// The real program killed with SIGKILL, which nothing can hold, at a chosen
// system call of a range copy (strace's fault injection), then another
// command run on the file: it finds the file either as it was or with the
// whole copy, never a part of it.

#include "index/BlockLayout.h"
#include "tests/support/IndexFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// 20,000 blocks in use (every first field 0), then 20,000 empty ones: the
// copy of the first onto the second (42 MB) is made in six pieces.
constexpr std::int64_t Blocks = 20000;

constexpr const char* Strace = "/usr/bin/strace";

Bytes Before()
{
    Bytes file(static_cast<std::size_t>(2 * Blocks * BlockSize), 0xFF);
    std::fill(file.begin(), file.begin() + Blocks * BlockSize, 0);
    return file;
}

Bytes After()
{
    return Bytes(static_cast<std::size_t>(2 * Blocks * BlockSize), 0);
}

struct Kill {
    const char* name;
    const char* call;  // killed at this system call ...
    int when;          // ... the how-manieth of its kind
    std::vector<std::string> next;  // the command run afterwards
    bool copied;       // whether the file is to hold the copy
    bool told;         // whether that command tells of a copy undone
};

void PrintTo(const Kill& row, std::ostream* out)
{
    *out << row.name;
}

class KilledCopyTest : public ::testing::TestWithParam<Kill> {
protected:
    WorkingFolder folder;
};

TEST_P(KilledCopyTest, TheNextCommandFindsTheFileAsItWasOrWithTheWholeCopy)
{
    const Kill& row = GetParam();
    if (!std::filesystem::exists(Strace) || RunProcess(Strace, {"-o", "/dev/null", "/bin/true"}).status != 0)
        GTEST_SKIP() << "strace cannot trace a program here";
    WriteFile("Anim.idx", Before());
    const ProcessResult killed = RunProcess(
        Strace, {"-f", "-o", "/dev/null", "-e", "trace=pwrite64,copy_file_range,fsync", "-e",
                   std::string("inject=") + row.call + ":signal=KILL:when=" + std::to_string(row.when), BRENNVIK_CLI,
                   "copy", "200", std::to_string(200 + Blocks), "--count", std::to_string(Blocks)});
    ASSERT_NE(killed.status, 0) << "not killed: " << killed.out;
    ASSERT_EQ(killed.out, "") << "the copy was reported";
    if (std::string(row.call) == "copy_file_range") {
        // Two of the six pieces were copied: a torn range, had there been
        // no journal.
        const Bytes torn = ReadFile("Anim.idx");
        ASSERT_EQ(torn[static_cast<std::size_t>(Blocks * BlockSize)], 0);
        ASSERT_EQ(torn.back(), 0xFF);
    }

    const ProcessResult next = RunProcess(BRENNVIK_CLI, row.next);
    EXPECT_EQ(next.status, row.copied && row.next[0] == "copy" ? 1 : 0) << next.err;
    EXPECT_EQ(next.err, row.told ? "brennvik-cli: Прерванное копирование в блоки 20200–40199 отменено: блоки возвращены как были. Копирование можно просто повторить.\n"
                                 : "");
    EXPECT_TRUE(ReadFile("Anim.idx") == (row.copied ? After() : Before())) << "a part of the copy is in the file";
    EXPECT_EQ(HistoryOf("Anim.idx").size(), row.copied ? 1u : 0u) << "the history does not agree with the file";
}

INSTANTIATE_TEST_SUITE_P(
    Kills, KilledCopyTest,
    ::testing::Values(
        Kill{"WhileTheRecordIsWritten", "pwrite64", 1, {"status", "200"}, false, false},
        Kill{"WhileTheRangeIsWritten", "copy_file_range", 3, {"map", "--to", "201", "--ascii"}, false, true},
        Kill{"BeforeTheRangeIsFlushed", "fsync", 3, {"free", "--count", "1"}, false, true},
        // Before its record is marked made (its head, its trailer, then the
        // state) the copy is undone; at the commit point (the state flushed,
        // fsync 4) it stands, and is listed.
        Kill{"BeforeItIsMarkedMade", "pwrite64", 3, {"status", "20200"}, false, true},
        Kill{"AtTheCommitPoint", "fsync", 4, {"copy", "200", "20200"}, true, false}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace

// A plan killed between two of its copies, and at its commit point: the
// next command finds none of it or all of it.
TEST(KilledPlanTest, TheNextCommandFindsNoneOfThePlanOrAllOfIt)
{
    if (!std::filesystem::exists(Strace) || RunProcess(Strace, {"-o", "/dev/null", "/bin/true"}).status != 0)
        GTEST_SKIP() << "strace cannot trace a program here";
    WorkingFolder folder;
    Bytes before = EmptyIndex(20);
    for (const std::int32_t number : {201, 202, 205})
        SetFirstField(before, number, 1, number);
    Bytes after = before;
    for (const auto& [from, to] : {std::pair{201, 210}, {202, 211}, {210, 212}, {205, 213}})
        after = WithBlockCopied(after, from, to);
    const std::string plan = "201 210\n202 211\n210 212\n205 213\n";
    WriteFile("plan.txt", Bytes(plan.begin(), plan.end()));
    const struct {
        const char* call;  // killed at this system call ...
        int when;          // ... the how-manieth of its kind
        bool made;
    } kills[] = {
        {"copy_file_range", 3, false},  // the third copy, two made before it
        {"fsync", 3, false},            // the file's flush
        {"fsync", 4, true},             // the record marked made: the commit point
    };
    for (const auto& kill : kills) {
        const std::string context = std::string(kill.call) + " " + std::to_string(kill.when);
        WriteFile("Anim.idx", before);
        std::filesystem::remove("Anim.idx-history");
        const ProcessResult killed =
            RunProcess(Strace, {"-f", "-o", "/dev/null", "-e", "trace=copy_file_range,fsync", "-e",
                                std::string("inject=") + kill.call + ":signal=KILL:when=" + std::to_string(kill.when),
                                BRENNVIK_CLI, "apply", "plan.txt"});
        ASSERT_NE(killed.status, 0) << context << ": not killed: " << killed.out;
        ASSERT_EQ(killed.out, "") << context;
        if (!kill.made) {
            ASSERT_NE(ReadFile("Anim.idx"), before) << context << ": killed before any copy was written";
        }

        const ProcessResult next = RunProcess(BRENNVIK_CLI, {"status", "210"});
        EXPECT_EQ(next.out, kill.made ? "210 used\n" : "210 empty\n") << context;
        EXPECT_EQ(next.err, kill.made ? ""
                                      : "brennvik-cli: Прерванный план из 4 копирований отменён: блоки возвращены как "
                                        "были. План можно просто применить снова.\n")
            << context;
        EXPECT_TRUE(ReadFile("Anim.idx") == (kill.made ? after : before)) << context << ": a part of the plan is in the file";
        EXPECT_EQ(HistoryOf("Anim.idx").size(), kill.made ? 1u : 0u) << context << ": the history does not agree";
    }
}

// An undo of a long range killed on its way: the next command finds the
// range still there and listed, or taken back whole and gone from the
// history, and says that an undoing was finished.
TEST(KilledUndoTest, TheNextCommandFindsTheRangeOrNoneOfIt)
{
    if (!std::filesystem::exists(Strace) || RunProcess(Strace, {"-o", "/dev/null", "/bin/true"}).status != 0)
        GTEST_SKIP() << "strace cannot trace a program here";
    WorkingFolder folder;
    const struct {
        const char* call;  // killed at this system call ...
        int when;          // ... the how-manieth of its kind
        bool takenBack;
    } kills[] = {
        {"pwrite64", 1, false},  // the record about to be marked Undoing
        {"pwrite64", 3, true},   // the old blocks part written back
        {"fsync", 2, true},      // their flush
    };
    const std::string undone = "brennvik-cli: Прерванная отмена копирования в блоки 20200–40199 доведена до конца: "
                               "блоки возвращены как были.\n";
    for (const auto& kill : kills) {
        const std::string context = std::string(kill.call) + " " + std::to_string(kill.when);
        WriteFile("Anim.idx", Before());
        std::filesystem::remove("Anim.idx-history");
        ASSERT_EQ(RunProcess(BRENNVIK_CLI, {"copy", "200", "20200", "--count", std::to_string(Blocks)}).status, 0);
        const ProcessResult killed =
            RunProcess(Strace, {"-f", "-o", "/dev/null", "-e", "trace=pwrite64,fsync", "-e",
                                std::string("inject=") + kill.call + ":signal=KILL:when=" + std::to_string(kill.when),
                                BRENNVIK_CLI, "undo"});
        ASSERT_NE(killed.status, 0) << context << ": not killed: " << killed.out;
        ASSERT_EQ(killed.out, "") << context;

        const ProcessResult next = RunProcess(BRENNVIK_CLI, {"history"});
        EXPECT_EQ(next.err, kill.takenBack ? undone + "brennvik-cli: no change is recorded: there is nothing undo could take back\n" : "")
            << context;
        EXPECT_EQ(next.out.empty(), kill.takenBack) << context << ": " << next.out;
        EXPECT_TRUE(ReadFile("Anim.idx") == (kill.takenBack ? Before() : After())) << context << ": a part of the undo is in the file";
    }
}
