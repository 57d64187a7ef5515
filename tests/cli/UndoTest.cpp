// Every change can be taken back, newest first, byte for byte; a change that
// another program has written over since is refused, and can be dropped.

#include "index/BlockLayout.h"
#include "tests/support/IndexFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Blocks 200 to 219, 201 to 204 in use; 211, 214 and 215 empty and alike.
Bytes FixtureIndex()
{
    Bytes file = EmptyIndex(20);
    // Each block gets its own position and value, 201 the pair 26 and 201, 202 the pair 27 and
    // 202. As no two blocks in use are alike, a copy taken from the wrong one shows in a
    // comparison of bytes.
    for (const std::int32_t number : {201, 202, 203, 204})
        SetFirstField(file, number, number % 175, number);
    for (const std::int32_t number : {214, 215})
        std::copy_n(file.begin() + BlockOffset(211), BlockSize, file.begin() + BlockOffset(number));
    return file;
}

// UTF-8 bytes of U+009B and U+202E. A hex escape runs on through every hex digit after it, so it
// matters that the letter following \xAE is an "n"; a letter from a to f would become part of the
// escape.
const std::string SpringPlan = "spring\xC2\x9B\xE2\x80\xAEnalp.plan";

// A change made through the command line, as the history lists it.
struct Change {
    const char* name;
    std::vector<std::string> arguments;
    std::string listed;  // what made it, and its new blocks
};

// A function rather than a constant, so that Here runs while a test does and not before the
// fixture exists. The order counts: each change takes new blocks that no earlier one took, and the
// tests undo from the last entry to the first.
std::vector<Change> Changes()
{
    // The new blocks are 210, then 212 and 213, then the plan's 211, 214 and 215 (one copy of one
    // block and one of two, hence "2 copies, 3 blocks"), then 216 and 217.
    return {
        {"a single copy", {"copy", "201", "210"}, "copy 201 210  210"},
        {"a range", {"copy", "202", "212", "--count", "2"}, "copy 202 212 --count 2  212-213"},
        {"a plan", {"apply", "autumn.plan"}, "apply " + Here("{here}/autumn.plan") + "  2 copies, 3 blocks"},
        // Shown on one line, its line break escaped.
        {"a plan whose name holds a line break", {"apply", "winter\n.plan"},
         "apply " + Here("{here}/winter\\n.plan") + "  216"},
        // A terminal's CSI and a right-to-left override shown as text.
        {"a plan whose name holds a C1 control and turns the text around", {"apply", SpringPlan},
         "apply " + Here("{here}/spring\\u009b\\u202enalp.plan") + "  217"},
    };
}

// The lines of `history` without their times, which each must have.
std::vector<std::string> Listed(const std::string& out)
{
    // Two groups, the time and the text after the two spaces, so a match has three parts counting
    // the whole line.
    static const std::regex line(R"((\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)  (.*))");
    std::vector<std::string> listed;
    std::smatch match;
    // Goes line by line. A last line without a line break is still taken: find gives npos, substr
    // stops at the end of the text, and `at` is set to the size, which ends the loop. Empty output
    // gives an empty list.
    for (std::size_t at = 0; at < out.size();) {
        const std::size_t end = out.find('\n', at);
        const std::string text = out.substr(at, end - at);
        EXPECT_TRUE(std::regex_match(text, match, line)) << "not a line of the history: " << text;
        // After a failed match the size is 0, and the whole line is kept, so that the caller's
        // comparison shows it too. The match only points into `text`, hence the copy by str().
        listed.push_back(match.size() == 3 ? match[2].str() : text);
        at = end == std::string::npos ? out.size() : end + 1;
    }
    return listed;
}

class UndoTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        WriteFile("Anim.idx", FixtureIndex());
        // After the range, its new blocks 212 and 213 lie in use between
        // the plan's new ranges, whose old blocks are one run of alike ones.
        const std::string plan = "203 211\n203 214 2\n";
        WriteFile("autumn.plan", Bytes(plan.begin(), plan.end()));
        const std::string another = "204 216\n";
        WriteFile("winter\n.plan", Bytes(another.begin(), another.end()));
        const std::string spring = "201 217\n";
        WriteFile(SpringPlan, Bytes(spring.begin(), spring.end()));
    }

    // Constructed before SetUp and destroyed after the test body, so it exists for as long as the
    // relative file names above are in use.
    WorkingFolder folder;
};

// The first loop keeps the file's bytes from before each change; the second undoes from the last
// change back and compares with those same bytes. `listed` mirrors the history through both: a
// change enters at the front when made and leaves from the front when undone.
TEST_F(UndoTest, EachChangeIsListedNewestFirstAndTakenBackByteForByte)
{
    std::vector<Bytes> before;
    std::vector<std::string> listed;
    for (const Change& change : Changes()) {
        before.push_back(ReadFile("Anim.idx"));
        const ProcessResult made = RunProcess(BRENNVIK_CLI, change.arguments);
        // Stops the test at once, since the second loop counts on all the changes having been
        // made.
        ASSERT_EQ(made.out, "Усё!\n") << change.name << ": " << made.err;
        listed.insert(listed.begin(), change.listed);
        const ProcessResult history = RunProcess(BRENNVIK_CLI, {"history"});
        EXPECT_EQ(history.status, 0);
        EXPECT_EQ(Listed(history.out), listed) << "after " << change.name;
    }
    const std::vector<Change> changes = Changes();
    // The test comes before the decrement, so five changes give 4 down to 0 and the unsigned index
    // is not used after it wraps.
    for (std::size_t at = changes.size(); at-- > 0;) {
        // The dry run comes just before the real undo. Had it taken the change back itself, the
        // undo would reach an older one and the comparison with before[at] would fail.
        const ProcessResult dry = RunProcess(BRENNVIK_CLI, {"undo", "--dry-run"});
        EXPECT_EQ(dry.status, 0);
        // "would take back: " is 17 characters long. With the first line break at 60, the length
        // is 44, which takes characters 17 to 60, the break included. Listed then also checks that
        // a time stands in front.
        EXPECT_EQ(Listed(dry.out.substr(17, dry.out.find('\n') - 16)), std::vector<std::string>{changes[at].listed});
        EXPECT_TRUE(dry.out.starts_with("would take back: ") && dry.out.ends_with("\nDry run: nothing changed.\n"))
            << dry.out;

        const ProcessResult undo = RunProcess(BRENNVIK_CLI, {"undo"});
        EXPECT_EQ(undo.status, 0) << changes[at].name << ": " << undo.err;
        EXPECT_EQ(undo.out, "Усё!\n");
        EXPECT_TRUE(undo.err.starts_with("brennvik-cli: took back: ") && undo.err.ends_with(changes[at].listed + "\n"))
            << undo.err;
        EXPECT_EQ(ReadFile("Anim.idx"), before[at]) << changes[at].name << " is not taken back byte for byte";
        listed.erase(listed.begin());
        EXPECT_EQ(Listed(RunProcess(BRENNVIK_CLI, {"history"}).out), listed);
    }
    const ProcessResult none = RunProcess(BRENNVIK_CLI, {"undo"});
    EXPECT_EQ(none.status, 1);
    EXPECT_EQ(none.out, "Отменять нечего: ни одного копирования не записано.\n");
    EXPECT_EQ(ReadFile("Anim.idx"), FixtureIndex());
}

TEST_F(UndoTest, AChangeWrittenOverSinceIsRefusedAndKeptUntilDropped)
{
    // The older change, which must become reachable once the newer one is dropped.
    ASSERT_EQ(RunProcess(BRENNVIK_CLI, {"copy", "204", "219"}).status, 0);
    ASSERT_EQ(RunProcess(BRENNVIK_CLI, {"copy", "201", "210", "--count", "3"}).status, 0);
    const Bytes copied = ReadFile("Anim.idx");
    const struct {
        const char* name;
        Bytes file;
        // The lowest block that no longer holds what the copy wrote to 210, 211 and 212. In the
        // file cut at the offset of 212, blocks 210 and 211 still match, so 212 is the first to
        // fail.
        std::int32_t named;
    } overwritten[] = {
        // Two blocks changed by another program: the first is named.
        {"blocks changed by another program", [&] {
             Bytes file = copied;
             SetFirstField(file, 211, 5, 77);
             SetFirstField(file, 212, 9, 78);
             return file;
         }(), 211},
        // The file replaced by a shorter one: 212 is no longer there.
        {"the file cut short", Bytes(copied.begin(), copied.begin() + BlockOffset(212)), 212},
    };
    for (const auto& row : overwritten) {
        WriteFile("Anim.idx", row.file);
        const Bytes history = ReadFile("Anim.idx-history");
        // The empty string stands for a real undo and is not passed on, as it would otherwise
        // reach the program as an argument of its own.
        for (const char* dry : {"--dry-run", ""}) {
            std::vector<std::string> arguments = {"undo"};
            if (*dry)
                arguments.push_back(dry);
            const ProcessResult refused = RunProcess(BRENNVIK_CLI, arguments);
            EXPECT_EQ(refused.status, 1) << row.name;
            EXPECT_EQ(refused.out, "Блок " + std::to_string(row.named) +
                                       " изменился после этого копирования: отменить его нельзя, ничего не изменено.\n")
                << row.name;
            EXPECT_NE(refused.err.find("'brennvik-cli undo --forget' drops it"), std::string::npos) << refused.err;
            EXPECT_EQ(ReadFile("Anim.idx"), row.file) << row.name;
            EXPECT_EQ(ReadFile("Anim.idx-history"), history) << row.name << ": the refused change's record is gone";
        }
    }
    // Starts again from the full file, as the last row left a short one without block 219, which
    // the older change needs.
    Bytes changed = copied;
    SetFirstField(changed, 211, 5, 77);
    WriteFile("Anim.idx", changed);

    // Dropped on request, the file left as it is: the change before it can
    // then be taken back.
    const ProcessResult forgotten = RunProcess(BRENNVIK_CLI, {"undo", "--forget"});
    EXPECT_EQ(forgotten.status, 0);
    EXPECT_EQ(forgotten.out, "Усё!\n");
    EXPECT_TRUE(forgotten.err.starts_with("brennvik-cli: dropped from the history, the file left as it is: "));
    EXPECT_EQ(ReadFile("Anim.idx"), changed);
    EXPECT_EQ(Listed(RunProcess(BRENNVIK_CLI, {"history"}).out), std::vector<std::string>{"copy 204 219  219"});
    // Works although 211 is still altered: that block belongs to the dropped change, not to this
    // one.
    EXPECT_EQ(RunProcess(BRENNVIK_CLI, {"undo"}).status, 0);
    // Only 219 goes back to its old bytes. Blocks 210 to 212 keep what they hold, 211 with the
    // other program's value, because dropping a change restores nothing.
    Bytes expected = changed;
    const Bytes empty = BlockBytes(FixtureIndex(), 219);
    std::copy(empty.begin(), empty.end(), expected.begin() + BlockOffset(219));
    EXPECT_EQ(ReadFile("Anim.idx"), expected);
}

TEST_F(UndoTest, ARefusalNamesTheFirstBlockWrittenOverOfALongRange)
{
    // 100 blocks in use onto 100 empty ones; then blocks far apart in the new
    // range (more than a read's chunk apart) are written over.
    Bytes file = EmptyIndex(200);
    for (std::int32_t number = 200; number < 300; ++number)
        SetFirstField(file, number, 0, number);
    WriteFile("Anim.idx", file);
    ASSERT_EQ(RunProcess(BRENNVIK_CLI, {"copy", "200", "300", "--count", "100"}).status, 0);
    Bytes changed = ReadFile("Anim.idx");
    // Block 310 holds the copy of 210 and 390 that of 290. They lie 80 blocks apart, and the
    // refusal must name the lower number.
    for (const std::int32_t number : {310, 390})
        SetFirstField(changed, number, 1, 1);
    WriteFile("Anim.idx", changed);
    const ProcessResult refused = RunProcess(BRENNVIK_CLI, {"undo"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.out, "Блок 310 изменился после этого копирования: отменить его нельзя, ничего не изменено.\n");
    EXPECT_EQ(ReadFile("Anim.idx"), changed);
}

TEST_F(UndoTest, ADamagedRecordIsNamedRefusedAndForgottenAndTheOneBeforeItFollows)
{
    ASSERT_EQ(RunProcess(BRENNVIK_CLI, {"copy", "201", "210"}).status, 0);
    ASSERT_EQ(RunProcess(BRENNVIK_CLI, {"copy", "201", "211"}).status, 0);
    const Bytes copied = ReadFile("Anim.idx");
    // A byte of the newest record's old block changed, as a failing disk may.
    Bytes history = ReadFile("Anim.idx-history");
    // The newest record is the last in the file, and 1000 bytes from the end is well before its
    // closing trailer. The exclusive or changes the byte whatever its value was, which writing a
    // fixed value would not ensure.
    history[history.size() - 1000] ^= 0x10;
    WriteFile("Anim.idx-history", history);

    const ProcessResult listed = RunProcess(BRENNVIK_CLI, {"history"});
    EXPECT_EQ(listed.status, 0);
    EXPECT_NE(listed.out.find("copy 201 210  210\n"), std::string::npos) << listed.out;
    EXPECT_EQ(listed.out.find("211"), std::string::npos) << listed.out;
    const std::string named = "brennvik-cli: the change made at ";
    // Taking the start by substr from 0 makes a shorter output a failed comparison, not an
    // exception.
    EXPECT_EQ(listed.err.substr(0, named.size()), named);
    EXPECT_NE(listed.err.find("cannot be read from the history: it cannot be taken back; 'brennvik-cli undo --forget'"),
              std::string::npos)
        << listed.err;

    // The undo must stop at the damaged record, not pass over it to the sound one before it, which
    // would break the order of newest first.
    const ProcessResult undo = RunProcess(BRENNVIK_CLI, {"undo"});
    EXPECT_EQ(undo.status, 1);
    EXPECT_NE(undo.out.find("в истории повреждено: отменить его нельзя, ничего не изменено."), std::string::npos)
        << undo.out;
    EXPECT_NE(undo.err.find("(damaged: cannot be read)\nbrennvik-cli: 'brennvik-cli undo --forget' drops it"),
              std::string::npos)
        << undo.err;
    EXPECT_EQ(ReadFile("Anim.idx"), copied);
    EXPECT_EQ(ReadFile("Anim.idx-history"), history);

    EXPECT_EQ(RunProcess(BRENNVIK_CLI, {"undo", "--forget"}).status, 0);
    EXPECT_EQ(ReadFile("Anim.idx"), copied);
    const ProcessResult before = RunProcess(BRENNVIK_CLI, {"undo"});
    EXPECT_EQ(before.status, 0) << before.err;
    // Dropping the damaged record left its copy on 211 in place, and the undo then emptied 210, so
    // the copy of 201 on 211 is the one difference from the fixture.
    EXPECT_EQ(ReadFile("Anim.idx"), WithBlockCopied(FixtureIndex(), 201, 211));
}

TEST_F(UndoTest, ADryRunARefusalAndALookLeaveTheHistoryAsItWas)
{
    ASSERT_EQ(RunProcess(BRENNVIK_CLI, {"copy", "201", "210"}).status, 0);
    const Bytes history = ReadFile("Anim.idx-history");
    // A rewrite with the same bytes would pass a comparison of contents. With the time set a day
    // back, such a write shows as a newer time.
    fs::last_write_time("Anim.idx-history", fs::file_time_type::clock::now() - std::chrono::hours(24));
    // As the file system keeps it, in its own units.
    const auto longAgo = fs::last_write_time("Anim.idx-history");
    // The first command is the refusal, as 210 has been in use since the copy above; the others
    // are dry runs and looks.
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"copy", "202", "210"}, {"copy", "201", "211", "--dry-run"}, {"apply", "-n", "autumn.plan"},
          {"undo", "--dry-run"}, {"history"}, {"status", "210"}, {"map"}, {"free"}}) {
        RunProcess(BRENNVIK_CLI, arguments);
        EXPECT_EQ(ReadFile("Anim.idx-history"), history) << arguments[0];
        EXPECT_EQ(fs::last_write_time("Anim.idx-history"), longAgo) << arguments[0];
    }
}

} // namespace
