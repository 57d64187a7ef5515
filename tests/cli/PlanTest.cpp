// brennvik-cli apply PLAN and the dry runs of apply and copy, run as a
// separate process on a real file.

#include "index/BlockLayout.h"
#include "tests/support/IndexFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Every name in the folder with its modification time, and the folder's
// own: what a refusal and a dry run leave as they were.
std::vector<std::pair<std::string, fs::file_time_type>> StateOf(const fs::path& folder)
{
    // The folder's own time is listed under ".", a name directory_iterator does not yield. It
    // moves when an entry is made or removed, so a file that was created and deleted again during
    // the run still shows.
    std::vector<std::pair<std::string, fs::file_time_type>> state{{".", fs::last_write_time(folder)}};
    for (const auto& entry : fs::directory_iterator(folder))
        state.emplace_back(entry.path().filename().string(), fs::last_write_time(entry));
    // directory_iterator gives the entries in no fixed order; unsorted, two snapshots of an
    // unchanged folder could compare as different.
    std::sort(state.begin(), state.end());
    return state;
}

// One run of the program and what it must leave behind. The status tells the kinds apart: 0 for a
// plan made, a dry run passed or a plan with no copy, 1 for a refusal by the file, told on
// standard output, and 2, 64 and 65 for a file that cannot be opened, a usage error and a
// malformed plan, told on standard error.
struct PlanRun {
    const char* name;
    std::string plan;                 // written to plan.txt
    std::vector<std::string> arguments;
    int status;
    std::string out;
    std::string err;
    // Left empty by refusals, errors and dry runs, and an empty list also demands that the folder
    // be untouched. It comes last with a default so that those rows can omit it.
    std::vector<std::pair<std::int32_t, std::int32_t>> copies = {};  // block onto block, in order
};

// Found by GoogleTest through the argument's namespace; without it a failing row would be printed
// as the raw bytes of the struct.
void PrintTo(const PlanRun& row, std::ostream* out)
{
    *out << row.name;
}

class PlanTest : public ::testing::TestWithParam<PlanRun> {
protected:
    WorkingFolder folder;
};

// Standard input, through a pipe as a script hands it.
const std::vector<std::string> FromAPipe = {"/bin/sh", "-c", "cat plan.txt | exec \"$0\" apply -"};

// Runs one row and builds the expected file independently, by applying the row's copies to the
// fixture in memory. The plan file is written for the copy rows too, where it is empty and plays
// no part.
TEST_P(PlanTest, MakesEveryCopyOrNone)
{
    const PlanRun& row = GetParam();
    WriteFile("Anim.idx", TwentyBlocksFourUsed());
    // Written byte for byte, so that the byte order mark, tabs and carriage returns in some rows
    // reach the program as they stand.
    WriteFile("plan.txt", Bytes(row.plan.begin(), row.plan.end()));
    // Modification times a second back, so that any write shows.
    for (const char* name : {"Anim.idx", "plan.txt", "."})
        fs::last_write_time(name, fs::last_write_time(name) - std::chrono::seconds(1));
    // Taken after the times are moved back; an earlier snapshot would differ from the later one
    // even if the program wrote nothing.
    const auto before = StateOf(".");

    // The comparison is by content, so a row asks for the pipe by giving exactly the FromAPipe
    // arguments.
    const bool piped = row.arguments == FromAPipe;
    // The program's path follows the script text and so becomes $0 in it. A pipeline ends with the
    // status of its last command, here the program, so the status checked below is the program's
    // and not that of cat.
    const ProcessResult result =
        piped ? RunProcess(row.arguments[0], {row.arguments[1], row.arguments[2], BRENNVIK_CLI})
              : RunProcess(BRENNVIK_CLI, row.arguments);
    EXPECT_EQ(result.status, row.status);
    EXPECT_EQ(result.out, row.out);
    // The table is built before the working folder is known, so its rows write {here} for the path
    // and the text goes through Here at run time.
    EXPECT_EQ(result.err, Here(row.err));
    Bytes expected = TwentyBlocksFourUsed();
    // Each copy works on the result of the one before it. With 201 to 210 and then 210 to 211,
    // block 211 ends up with what 201 held; taken from the fixture instead, it would stay empty.
    for (const auto& [from, to] : row.copies)
        expected = WithBlockCopied(expected, from, to);
    EXPECT_EQ(ReadFile("Anim.idx"), expected);
    // A run that copies nothing must leave the names and times alone, which a comparison of the
    // contents cannot show: a file rewritten with the same bytes would pass that. After a run that
    // did copy, the folder may have changed, but no journal may remain.
    if (row.copies.empty()) {
        EXPECT_EQ(StateOf("."), before) << "a file or the folder changed";
    } else {
        EXPECT_FALSE(fs::exists("Anim.idx-journal"));
    }
}

// `text` `times` times over.
std::string Repeated(const std::string& text, int times)
{
    // A count of zero gives an empty text.
    std::string repeated;
    for (int i = 0; i < times; ++i)
        repeated += text;
    return repeated;
}

// `line` for each number from 1 to `count`, the number in place of "{}".
std::string Numbered(const std::string& line, int count)
{
    std::string lines;
    for (int number = 1; number <= count; ++number) {
        // The replacement is made in a fresh copy, so the placeholder is there again for the next
        // number. The line must contain "{}": without it find gives npos and replace throws. For
        // "x{}\n" and 2 the result is "x1\nx2\n".
        std::string numbered = line;
        numbered.replace(numbered.find("{}"), 2, std::to_string(number));
        lines += numbered;
    }
    return lines;
}

// Has to stand above the table, whose strings are built from it: within one source file such
// objects are initialised in the order they are defined.
const std::string Outside = " номер вне файла! Допустимы номера от 200 до 219.\n";

const PlanRun Runs[] = {
    // 210 is filled by line 1 and copied from by line 2; 202 to 203 go onto
    // 212 to 213 as a range.
    {"InOrderEachSeeingTheOnesBefore", "201 210\n210 211\n202 212 2\n", {"apply", "plan.txt"}, 0, "Усё!\n", "",
     {{201, 210}, {210, 211}, {202, 212}, {203, 213}}},
    {"ARangeFromARangeAnEarlierLineFilled", "201 210 3\n210 214 3\n", {"apply", "plan.txt"}, 0, "Усё!\n", "",
     {{201, 210}, {202, 211}, {203, 212}, {201, 214}, {202, 215}, {203, 216}}},
    {"ALaterLineFindsItsNewBlockFilled", "201 210\n202 210\n", {"apply", "plan.txt"}, 1,
     "plan.txt:2: Новый блок 210 используется! (его заполняет строка 1)\n", ""},
    {"RefusedAtTheLastLine", "201 210\n202 211 2\n\n204 215\n", {"apply", "plan.txt"}, 1,
     "plan.txt:4: Исходный блок 204 пуст!\n", ""},
    // Each line is checked as if the refused lines before it were left out:
    // line 4 copies from 210, which line 1 fills.
    {"EveryRefusalAtOnce", "201 210\n204 211\n202 210\n210 212\n203 205\n", {"apply", "plan.txt"}, 1,
     "plan.txt:2: Исходный блок 204 пуст!\nplan.txt:3: Новый блок 210 используется! (его заполняет строка 1)\n"
     "plan.txt:5: Новый блок 205 используется!\n",
     ""},
    {"EveryRefusalAtOnceInADryRun", "201 210\n204 211\n202 210\n210 212\n203 205\n", {"apply", "-n", "plan.txt"}, 1,
     "plan.txt:1: would copy block 201 onto 210\nplan.txt:2: Исходный блок 204 пуст!\n"
     "plan.txt:3: Новый блок 210 используется! (его заполняет строка 1)\nplan.txt:4: would copy block 210 onto 212\n"
     "plan.txt:5: Новый блок 205 используется!\n",
     ""},
    {"MoreRefusalsThanAreListed", Repeated("204 210\n", 25), {"apply", "plan.txt"}, 1,
     Numbered("plan.txt:{}: Исходный блок 204 пуст!\n", 20) + "plan.txt: 5 more lines refused\n", ""},
    {"AsManyRefusalsAsAreListed", Repeated("204 210\n", 20), {"apply", "plan.txt"}, 1,
     Numbered("plan.txt:{}: Исходный блок 204 пуст!\n", 20), ""},
    {"ARangeRunningPastWhatWasFilled", "201 210 3\n210 214 4\n", {"apply", "plan.txt"}, 1,
     "plan.txt:2: Исходный блок 213 пуст!\n", ""},
    {"ANewRangeOverABlockFilledEarlier", "201 210\n201 208 3\n", {"apply", "plan.txt"}, 1,
     "plan.txt:2: Новый блок 210 используется! (его заполняет строка 1)\n", ""},
    // 205 is in use in the file, 206 filled by line 1: the first is named.
    {"ANewRangeOverAUsedBlockBeforeAFilledOne", "201 206\n201 204 3\n", {"apply", "plan.txt"}, 1,
     "plan.txt:2: Новый блок 205 используется!\n", ""},
    {"OutsideTheFile", "201 250\n", {"apply", "plan.txt"}, 1, "plan.txt:1: Новый" + Outside, ""},
    {"PastTheEnd", "201 210\n201 218 3\n", {"apply", "plan.txt"}, 1,
     "plan.txt:2: Новый диапазон 218–220 выходит за конец файла! Диапазон из 3 блоков может начинаться не дальше "
     "217.\n",
     ""},
    {"Overlapping", "201 202 2\n", {"apply", "plan.txt"}, 1, "plan.txt:1: Исходный и новый диапазоны пересекаются!\n",
     ""},
    {"WrittenByAWindowsEditor", "\xEF\xBB\xBF# a plan\r\n\r\n201\t210   # the first\r\n  0xCA  $D3 \r\n",
     {"apply", "plan.txt"}, 0, "Усё!\n", "", {{201, 210}, {202, 211}}},
    {"OnStandardInput", "201 210\r\n210 211\n", FromAPipe, 0, "Усё!\n", "", {{201, 210}, {210, 211}}},
    {"RefusedOnStandardInput", "204 210\n", FromAPipe, 1, "(standard input):1: Исходный блок 204 пуст!\n", ""},
    {"NoCopy", "\xEF\xBB\xBF# nothing yet\r\n\n   \t\n", {"apply", "plan.txt"}, 0,
     "plan.txt holds no copy: nothing changed.\n", ""},
    {"DryRun", "201 210\n210 211 # from 210, filled\n202 212 2\n", {"apply", "--dry-run", "plan.txt"}, 0,
     "plan.txt:1: would copy block 201 onto 210\nplan.txt:2: would copy block 210 onto 211\n"
     "plan.txt:3: would copy blocks 202-203 onto 212-213\nDry run: nothing changed.\n",
     ""},
    {"DryRunRefused", "201 210\n204 211\n201 212\n", {"apply", "plan.txt", "-n"}, 1,
     "plan.txt:1: would copy block 201 onto 210\nplan.txt:2: Исходный блок 204 пуст!\n"
     "plan.txt:3: would copy block 201 onto 212\n",
     ""},
    {"DryRunOfACopy", "", {"copy", "--dry-run", "201", "210"}, 0,
     "would copy block 201 onto 210\nDry run: nothing changed.\n", ""},
    {"DryRunOfARange", "", {"copy", "-n", "201", "210", "--count", "3"}, 0,
     "would copy blocks 201-203 onto 210-212\nDry run: nothing changed.\n", ""},
    {"DryRunOfARangeOfOne", "", {"copy", "-n", "201", "210", "--count", "1"}, 0,
     "would copy block 201 onto 210\nDry run: nothing changed.\n", ""},
    {"DryRunOfARefusedCopy", "", {"copy", "201", "205", "--dry"}, 1, "Новый блок используется!\n", ""},
    {"DryRunOfARefusedRange", "", {"copy", "201", "204", "--count", "3", "-n"}, 1,
     "Новый блок 205 используется!\n", ""},
    // A malformed line anywhere: nothing is made, not even the lines before.
    {"NotANumber", "201 210\n201 abc\n", {"apply", "plan.txt"}, 65, "",
     "brennvik-cli: plan.txt:2: 'abc' is not a valid integer value\n"},
    {"OneField", "# a plan\n201\n", {"apply", "plan.txt"}, 65, "",
     "brennvik-cli: plan.txt:2: a copy is SOURCE NEW or SOURCE NEW COUNT, not 1 field\n"},
    {"FourFields", "201 210 3 4\n", {"apply", "plan.txt"}, 65, "",
     "brennvik-cli: plan.txt:1: a copy is SOURCE NEW or SOURCE NEW COUNT, not 4 fields\n"},
    {"CountZero", "201 210 0\n", {"apply", "plan.txt"}, 65, "",
     "brennvik-cli: plan.txt:1: COUNT must be from 1 to 1000000, not 0\n"},
    // The largest COUNT reads, and is refused only by the file.
    {"CountOfOne", "201 210 1\n", {"apply", "-n", "plan.txt"}, 0,
     "plan.txt:1: would copy block 201 onto 210\nDry run: nothing changed.\n", ""},
    {"CountAtItsMost", "201 210 1000000\n", {"apply", "plan.txt"}, 1,
     "plan.txt:1: Исходный диапазон 201–1000200 выходит за конец файла! В файле нет 1000000 блоков подряд.\n", ""},
    {"CountTooLarge", "201 210 0xF4241\n", {"apply", "plan.txt"}, 65, "",
     "brennvik-cli: plan.txt:1: COUNT must be from 1 to 1000000, not 0xF4241\n"},
    // Every line that is no copy is said, in order, each at its first mistake.
    {"EveryMalformedLineAtOnce", "201 210\n201\nabc 210\n201 210 0\n201 210 1 2\n202 zz 0\n", {"apply", "plan.txt"}, 65,
     "",
     "brennvik-cli: plan.txt:2: a copy is SOURCE NEW or SOURCE NEW COUNT, not 1 field\n"
     "brennvik-cli: plan.txt:3: 'abc' is not a valid integer value\n"
     "brennvik-cli: plan.txt:4: COUNT must be from 1 to 1000000, not 0\n"
     "brennvik-cli: plan.txt:5: a copy is SOURCE NEW or SOURCE NEW COUNT, not 4 fields\n"
     "brennvik-cli: plan.txt:6: 'zz' is not a valid integer value\n"},
    {"MoreMalformedLinesThanAreListed", Repeated("x\n", 22), {"apply", "plan.txt"}, 65, "",
     Numbered("brennvik-cli: plan.txt:{}: a copy is SOURCE NEW or SOURCE NEW COUNT, not 1 field\n", 20) +
         "brennvik-cli: plan.txt: 2 more lines that are no copy\n"},
    {"AsManyMalformedLinesAsAreListed", Repeated("x\n", 20), {"apply", "plan.txt"}, 65, "",
     Numbered("brennvik-cli: plan.txt:{}: a copy is SOURCE NEW or SOURCE NEW COUNT, not 1 field\n", 20)},
    {"MalformedInADryRun", "201 210\n\n201 210 2 x\n", {"apply", "-n", "plan.txt"}, 65, "",
     "brennvik-cli: plan.txt:3: a copy is SOURCE NEW or SOURCE NEW COUNT, not 4 fields\n"},
    {"MalformedOnStandardInput", "201 2l0\n", FromAPipe, 65, "",
     "brennvik-cli: (standard input):1: '2l0' is not a valid integer value\n"},
    {"NoSuchPlan", "", {"apply", "nosuch.txt"}, 2, "",
     "brennvik-cli: Cannot open file {here}/nosuch.txt: there is no such file.\n"},
    {"APlanThatIsAFolder", "", {"apply", "."}, 2, "", "brennvik-cli: Cannot open file {here}: it is a folder, not a file.\n"},
    {"NoPlan", "", {"apply"}, 64, "",
     "brennvik-cli: apply takes one plan file, or - for standard input\nTry 'brennvik-cli --help' for more information.\n"},
    {"TwoPlans", "", {"apply", "plan.txt", "plan.txt"}, 64, "",
     "brennvik-cli: apply takes one plan file, or - for standard input\nTry 'brennvik-cli --help' for more information.\n"},
    {"DryRunTakesNoValue", "", {"apply", "--dry-run=yes", "plan.txt"}, 64, "",
     "brennvik-cli: --dry-run takes no value\nTry 'brennvik-cli --help' for more information.\n"},
    {"StatusHasNoDryRun", "", {"status", "-n", "201"}, 64, "",
     "brennvik-cli: status has no option '-n'\nTry 'brennvik-cli --help' for more information.\n"},
};

// The row's name becomes part of the test's name, so names must be unique and made of letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(Plans, PlanTest, ::testing::ValuesIn(Runs),
                         [](const auto& info) { return std::string(info.param.name); });

// A plan of 3000 single copies onto one run, from sources in no order: they
// are gathered in 6 MB of memory and written at once. With the memory the
// process may have capped below that, the plan is checked, then refused for
// want of memory, and nothing changes, the history included.
TEST(PlanMemoryTest, MemoryRunningOutChangesNothing)
{
#if defined(BRENNVIK_SANITIZED) || defined(_WIN32)
    GTEST_SKIP() << "the sanitizers reserve more address space than any cap leaves; Windows has no such cap";
#endif
    WorkingFolder folder;
    constexpr int Copies = 3000;
    // Room for 3000 sources, 3000 new blocks and 10 to spare: the blocks run from 200 to 6209,
    // with the sources at 201 to 3200 and the new ones at 3201 to 6200.
    Bytes before = EmptyIndex(2 * Copies + 10);
    std::string plan;
    for (int line = 0; line < Copies; ++line) {
        SetFirstField(before, 201 + line, 0, line);
        // Sources fall while new blocks rise: the first line is 3200 onto 3201, the second 3199
        // onto 3202, the last 201 onto 6200. No two neighbouring lines therefore continue each
        // other as one range, though the new blocks form a single run.
        plan += std::to_string(200 + Copies - line) + " " + std::to_string(201 + Copies + line) + "\n";
    }
    WriteFile("Anim.idx", before);
    WriteFile("plan.txt", Bytes(plan.begin(), plan.end()));
    // Runs the program under a cap of 10240 KiB of address space. The limit is set in a shell of
    // its own, so the test process keeps its memory, and exec then puts the program in the shell's
    // place with the limit still in force. The && keeps the program from running uncapped if the
    // limit cannot be set.
    const auto capped = [](const std::vector<std::string>& arguments) {
        std::vector<std::string> shell{"-c", "ulimit -v 10240 && exec \"$0\" \"$@\"", BRENNVIK_CLI};
        shell.insert(shell.end(), arguments.begin(), arguments.end());
        return RunProcess("/bin/sh", shell);
    };
    // Everything but the gathering fits under the cap.
    ASSERT_EQ(capped({"apply", "--dry-run", "plan.txt"}).status, 0);

    // The same plan under the same cap as the dry run that has just passed, so the failure
    // expected here comes from making the copies and not from reading or checking the plan.
    const ProcessResult result = capped({"apply", "plan.txt"});
    // Status 2 with a message shows an orderly end; a process that died of the failed allocation
    // would give neither.
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "brennvik-cli: Out of memory.\n");
    EXPECT_EQ(ReadFile("Anim.idx"), before);
    // The history is asked through the program itself: a dry undo reports what it would take back
    // without changing anything. It runs without the cap, so a shortage of memory cannot be the
    // reason that it finds nothing.
    const ProcessResult undo = RunProcess(BRENNVIK_CLI, {"undo", "--dry-run"});
    EXPECT_EQ(undo.status, 1);
    EXPECT_EQ(undo.out, "Отменять нечего: ни одного копирования не записано.\n");
}

} // namespace
