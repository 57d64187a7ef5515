/*
 * Runs the command-line program as a child process and compares its exit status, both output
 * streams and the bytes of Anim.idx with what is expected. Most cases are rows of a table that one
 * parameterised test plays through, each against the same small index file. A second table repeats
 * some commands with standard output full or closed. The tests after and between them build states
 * a row cannot hold, such as a huge sparse file, a lock held by another process, a leftover
 * journal or a read-only mount. Each test has its own WorkingFolder, and the relative file names
 * used throughout depend on it.
 */
#include "index/BlockLayout.h"
#include "tests/cli/Strace.h"
#include "tests/support/IndexFixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

namespace {

// Blocks 200 to 205: 201 and 203 in use, the others empty.
Bytes FixtureIndex()
{
    // The first block of an index is number 200, so six blocks end at 205. The free ones are 200,
    // 202, 204 and 205, which gives single gaps and one run of two at the end; the expected lists,
    // maps and runs in the tables follow from this layout.
    Bytes file = EmptyIndex(6);
    SetFirstField(file, 201, 10, 1);
    // A first field of 0 still counts as in use, so a block here is not empty merely for holding a
    // zero.
    SetFirstField(file, 203, 174, 0);
    return file;
}

// Where a row's copy lands: the working folder's Anim.idx, or that of the
// folder named with -C, whose name has a blank and Cyrillic letters.
enum class Changes { Nothing, Copy201To202, Copy201To202InFolder };
const char* const OtherFolder = "мои данные";

// One command line and all that must come of it. The name becomes part of the test's name, so it
// must be unique in the table and hold only letters and digits. The field with a default stands
// last, so that rows which change nothing can leave it out.
struct Invocation {
    const char* name;
    std::vector<std::string> arguments;
    int status;
    std::string out;
    // Compared whole, newline included. Where a message names a full path, the row writes {here}
    // for the folder the test runs in.
    std::string err;  // for a usage error: the first line only
    Changes changes = Changes::Nothing;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// Invocation. Without it a failing row would be shown as a dump of the object's bytes.
void PrintTo(const Invocation& row, std::ostream* out)
{
    *out << row.name;
}

class CommandLineTest : public ::testing::TestWithParam<Invocation> {
protected:
    // A member of the fixture, so it is there before the test's body writes its first file and
    // lasts until the body has ended.
    WorkingFolder folder;
};

// Both folders get the same index, and both are compared afterwards in every row. A copy that
// lands in the wrong folder therefore fails twice: once where it is missing and once where it
// should not be.
TEST_P(CommandLineTest, PrintsItsOutcomeAndExitsWithItsStatus)
{
    const Invocation& row = GetParam();
    WriteFile("Anim.idx", FixtureIndex());
    std::filesystem::create_directory(OtherFolder);
    const std::filesystem::path other = std::filesystem::path(OtherFolder) / "Anim.idx";
    WriteFile(other, FixtureIndex());
    // An empty plain file, for the row that gives -C something that is not a folder.
    WriteFile("notes", {});
    const ProcessResult result = RunProcess(BRENNVIK_CLI, row.arguments);
    EXPECT_EQ(result.status, row.status);
    EXPECT_EQ(result.out, row.out);
    // Status 64 marks a usage error in the table. Its second line is the same for all of them, so
    // it is added here and the rows hold only the first.
    if (row.status == 64) {
        // The mistake in one line, and where to read more, as GNU tools say it.
        EXPECT_EQ(result.err, row.err + "Try 'brennvik-cli --help' for more information.\n");
    } else {
        // Other errors are compared complete, once Here has dealt with the {here} in them.
        EXPECT_EQ(result.err, Here(row.err));
    }
    // The one change a row can ask for is 201 copied onto 202, so a single expected image serves
    // both folders. It is built from a new fixture and not from the file on disk.
    const Bytes copied = WithBlockCopied(FixtureIndex(), 201, 202);
    // Rows marked Nothing, refusals and errors among them, must leave the file the same byte for
    // byte.
    EXPECT_EQ(ReadFile("Anim.idx"), row.changes == Changes::Copy201To202 ? copied : FixtureIndex());
    EXPECT_EQ(ReadFile(other), row.changes == Changes::Copy201To202InFolder ? copied : FixtureIndex());
}

// Status 0 is done, 1 a refusal or nothing found, 2 an error and 64 a usage error. Hexadecimal
// numbers are written $, 0x or x: $CB is 12 * 16 + 11 = 203. Blanks before a number are taken, as
// in "  205", but not after it, as in "202 ". The literal "\xFF\xFE" "201" is in two pieces
// because a hexadecimal escape takes in every hexadecimal digit that follows, so joined up the 201
// would become part of it.
const Invocation Runs[] = {
    {"CopyDone", {"copy", "201", "202"}, 0, "Усё!\n", "", Changes::Copy201To202},
    {"CopyHexDone", {"copy", "$C9", "0xCA"}, 0, "Усё!\n", "", Changes::Copy201To202},
    {"CopySourceEmpty", {"copy", "200", "202"}, 1, "Исходный блок пуст!\n", ""},
    {"CopyNewInUse", {"copy", "201", "203"}, 1, "Новый блок используется!\n", ""},
    {"CopyNewOutside", {"copy", "201", "206"}, 1, "Новый номер вне файла! Допустимы номера от 200 до 205.\n", ""},
    {"CopyNegativeSource", {"copy", "-1", "202"}, 1, "Исходный номер вне файла! Допустимы номера от 200 до 205.\n", ""},
    {"CopyBadSource", {"copy", "abc", "202"}, 2, "", "brennvik-cli: 'abc' is not a valid integer value.\n"},
    {"CopyBadNew", {"copy", "201", "202 "}, 2, "", "brennvik-cli: '202 ' is not a valid integer value.\n"},
    {"LargestNumber", {"copy", "2147483647", "202"}, 1, "Исходный номер вне файла! Допустимы номера от 200 до 205.\n", ""},
    {"SmallestNumber", {"copy", "201", "-2147483648"}, 1, "Новый номер вне файла! Допустимы номера от 200 до 205.\n", ""},
    {"JustPastLargest", {"copy", "2147483648", "202"}, 2, "", "brennvik-cli: '2147483648' is not a valid integer value.\n"},
    {"FullWidthDigits", {"copy", "２０１", "202"}, 2, "", "brennvik-cli: '２０１' is not a valid integer value.\n"},
    {"ArabicIndicDigits", {"copy", "201", "٢٠٢"}, 2, "", "brennvik-cli: '٢٠٢' is not a valid integer value.\n"},
    {"InvalidUtf8", {"copy", "\xFF\xFE" "201", "202"}, 2, "", "brennvik-cli: '\xFF\xFE" "201' is not a valid integer value.\n"},
    // One argument can hold at most 128 KiB on Linux.
    {"HundredKibibyteText", {"copy", std::string(100 << 10, '9'), "202"}, 2, "",
     "brennvik-cli: '" + std::string(100 << 10, '9') + "' is not a valid integer value.\n"},
    {"StatusInDecimal", {"status", "200", "201", "$CB", "  205"}, 0, "200 empty\n201 used\n203 used\n205 empty\n", ""},
    {"StatusOutside", {"status", "201", "206"}, 1, "201 used\nНомер 206 вне файла! Допустимы номера от 200 до 205.\n", ""},
    {"StatusEveryNumberInItsPlace", {"status", "-1", "201", "5000", "202"}, 1,
     "Номер -1 вне файла! Допустимы номера от 200 до 205.\n201 used\n"
     "Номер 5000 вне файла! Допустимы номера от 200 до 205.\n202 empty\n", ""},
    {"StatusBadText", {"status", "201", "x"}, 2, "", "brennvik-cli: 'x' is not a valid integer value.\n"},
    // A lone "-" is an operand, as getopt_long takes it.
    {"StatusLoneDash", {"status", "201", "-"}, 2, "", "brennvik-cli: '-' is not a valid integer value.\n"},
    // No option of ours begins with a digit: a "-" and a digit is a number,
    // a bad one too.
    {"DashAndDigitsIsANumber", {"copy", "x80000000", "-0x7fffffff"}, 2, "",
     "brennvik-cli: '-0x7fffffff' is not a valid integer value.\n"},
    {"DashAndDigitsBeforeTheCommand", {"-1x", "status", "201"}, 64, "", "brennvik-cli: unknown command '-1x'\n"},
    // Every text is converted before any number is checked against the file.
    {"StatusBadTextAfterOneOutside", {"status", "99999", "x"}, 2, "", "brennvik-cli: 'x' is not a valid integer value.\n"},
    {"FreeDefault", {"free"}, 0, "200\n202\n204\n205\n", ""},
    {"FreeFromAndCount", {"free", "--count", "2", "--from", "201"}, 0, "202\n204\n", ""},
    {"FreeAtTheLastBlock", {"free", "--from", "205"}, 0, "205\n", ""},
    {"FreePastTheEnd", {"free", "--from", "206"}, 1, "Номер 206 вне файла! Допустимы номера от 200 до 205.\n", ""},
    {"FreeBelowTheFirstBlock", {"free", "--from", "100", "--count", "1"}, 1,
     "Номер 100 вне файла! Допустимы номера от 200 до 205.\n", ""},
    {"FreeCountZero", {"free", "--count", "0"}, 64, "", "brennvik-cli: --count must be 1 or more\n"},
    {"FreeNoneFound", {"free", "--from", "201", "--count", "1", "--run", "3"}, 1, "",
     "brennvik-cli: no run of 3 empty blocks from 201 on; the longest is 2 from 204\n"},
    {"FreeRun", {"free", "--run", "2"}, 0, "204\n", ""},
    {"FreeRunZero", {"free", "--run", "0"}, 64, "", "brennvik-cli: --run must be from 1 to 1000000\n"},
    {"FreeBadCount", {"free", "--count", "ten"}, 64, "", "brennvik-cli: --count needs a number, not 'ten'\n"},
    {"Version", {"--version"}, 0, "brennvik-cli " BRENNVIK_VERSION "\n", ""},
    {"NoCommand", {}, 64, "", "brennvik-cli: no command given\n"},
    {"UnknownCommand", {"move", "201", "202"}, 64, "", "brennvik-cli: unknown command 'move'\n"},
    {"CopyMissingNumber", {"copy", "201"}, 64, "", "brennvik-cli: copy takes a source number and a new number\n"},
    {"CopyExtraNumber", {"copy", "201", "202", "203"}, 64, "", "brennvik-cli: copy takes a source number and a new number\n"},
    {"StatusNoNumber", {"status"}, 64, "", "brennvik-cli: status takes one or more numbers\n"},
    {"FreeUnknownOption", {"free", "--to", "3"}, 64, "", "brennvik-cli: free has no option '--to'\n"},
    {"FreeOptionWithoutValue", {"free", "--from"}, 64, "", "brennvik-cli: --from needs a number\n"},
    {"FreeNegativeCount", {"free", "--count", "-1"}, 64, "", "brennvik-cli: --count must be 1 or more\n"},
    {"JoinedOptionValues", {"free", "--count=2", "--from=$C9"}, 0, "202\n204\n", ""},
    {"JoinedValueOfAFlag", {"map", "--ascii=yes"}, 64, "", "brennvik-cli: --ascii takes no value\n"},
    {"JoinedBadValue", {"copy", "201", "202", "--count="}, 64, "", "brennvik-cli: --count needs a number, not ''\n"},
    {"FolderCopy", {"-C", OtherFolder, "copy", "201", "202"}, 0, "Усё!\n", "", Changes::Copy201To202InFolder},
    {"FolderJoinedAfterTheNumbers", {"copy", "201", "202", std::string("--directory=") + OtherFolder}, 0, "Усё!\n", "",
     Changes::Copy201To202InFolder},
    {"FolderLongOption", {"--directory", OtherFolder, "status", "201", "202"}, 0, "201 used\n202 empty\n", ""},
    {"FolderRangeCopy", {"-C", OtherFolder, "copy", "201", "202", "--count", "1"}, 0, "Усё!\n", "",
     Changes::Copy201To202InFolder},
    {"FolderMap", {"-C", OtherFolder, "map", "--ascii"}, 0, "200 .#.#..\n2 used, 4 empty\n", ""},
    {"FolderFree", {"free", "-C", OtherFolder, "--count", "1"}, 0, "200\n", ""},
    {"FolderMissing", {"-C", "nowhere", "copy", "201", "202"}, 2, "",
     "brennvik-cli: Cannot open folder {here}/nowhere: there is no such folder.\n"},
    // Paths are named without "." and "..".
    {"FolderMissingOutOfAnother", {"-C", std::string(OtherFolder) + "/../nowhere", "status", "201"}, 2, "",
     "brennvik-cli: Cannot open folder {here}/nowhere: there is no such folder.\n"},
    {"PlanMissingOutOfTheFolder", {"-C", OtherFolder, "apply", "./../nowhere.txt"}, 2, "",
     "brennvik-cli: Cannot open file {here}/nowhere.txt: there is no such file.\n"},
    {"FolderIsAFile", {"-C", "notes", "status", "201"}, 2, "", "brennvik-cli: Cannot open folder {here}/notes: it is not a folder.\n"},
    {"FolderEmptyName", {"--directory=", "free"}, 64, "", "brennvik-cli: --directory needs a folder, not an empty name\n"},
    {"FolderEmptyShortName", {"free", "-C", ""}, 64, "", "brennvik-cli: -C needs a folder, not an empty name\n"},
    {"FolderJoinedToTheShortOption", {std::string("-C") + OtherFolder, "status", "201"}, 0, "201 used\n", ""},
    {"StatusUnknownOption", {"status", "401", "--count", "3"}, 64, "", "brennvik-cli: status has no option '--count'\n"},
    // An empty long name begins every name, and names none.
    {"EmptyLongName", {"--=sub", "status", "201"}, 64, "", "brennvik-cli: status has no option '--=sub'\n"},
    {"UnknownShortOption", {"copy", "201", "202", "-x"}, 64, "", "brennvik-cli: copy has no option '-x'\n"},
    {"VersionAfterAFolderThatIsNot", {"-C", "nowhere", "--version"}, 0, "brennvik-cli " BRENNVIK_VERSION "\n", ""},
    {"DashDashEndsTheOptions", {"copy", "--", "201", "202"}, 0, "Усё!\n", "", Changes::Copy201To202},
    {"NegativeNumberAfterDashDash", {"copy", "201", "--", "-1"}, 1, "Новый номер вне файла! Допустимы номера от 200 до 205.\n", ""},
    {"OptionAfterDashDashIsANumber", {"status", "--", "--count"}, 2, "", "brennvik-cli: '--count' is not a valid integer value.\n"},
    {"LongOptionsCutShort", {"free", "--cou=2", "--fr", "201"}, 0, "202\n204\n", ""},
    // The beginning of two names (--directory, --dry-run) names neither.
    {"LongOptionCutAmbiguous", {"copy", "--d", "201", "202"}, 64, "", "brennvik-cli: option '--d' is ambiguous\n"},
    {"FolderTwice", {"-C", OtherFolder, "free", "--directory", "."}, 64, "", "brennvik-cli: -C (--directory) is given twice\n"},
    {"FolderWithoutName", {"free", "-C"}, 64, "", "brennvik-cli: -C needs a folder\n"},
    {"FolderBeforeAUsageError", {"-C", "nowhere", "copy", "201"}, 64, "",
     "brennvik-cli: copy takes a source number and a new number\n"},
    {"UndoWithNothingRecorded", {"undo"}, 1, "Отменять нечего: ни одного копирования не записано.\n", ""},
    {"UndoDryRunWithNothingRecorded", {"undo", "-n"}, 1, "Отменять нечего: ни одного копирования не записано.\n", ""},
    {"UndoBothWays", {"undo", "--dry-run", "--forget"}, 64, "", "brennvik-cli: undo takes --dry-run or --forget, not both\n"},
    {"UndoANumber", {"undo", "201"}, 64, "", "brennvik-cli: undo takes options only, not '201'\n"},
    {"HistoryEmpty", {"history"}, 0, "", "brennvik-cli: no change is recorded: there is nothing undo could take back\n"},
    {"HistoryAnArgument", {"history", "all"}, 64, "", "brennvik-cli: history takes no argument, not 'all'\n"},
    {"HistoryAnOption", {"history", "--forget"}, 64, "", "brennvik-cli: history has no option '--forget'\n"},
};

// Names each test by its row instead of its index, so that one can be picked with a filter: the
// first is Arguments/CommandLineTest.PrintsItsOutcomeAndExitsWithItsStatus/CopyDone.
INSTANTIATE_TEST_SUITE_P(Arguments, CommandLineTest, ::testing::ValuesIn(Runs),
                         [](const auto& info) { return std::string(info.param.name); });

// Help wins over a missing number, an unknown option, a folder that does not exist and a value
// given to a flag. The test writes no Anim.idx, so help must not depend on one either.
TEST(CommandLineFileTest, HelpGoesToStandardOutputWhateverElseTheLineHolds)
{
    WorkingFolder folder;
    // "--hel" is here because long options may be cut short as long as they stay unambiguous.
    const std::vector<std::string> lines[] = {
        {"--help"}, {"-h"}, {"--hel"}, {"copy", "201", "--help"}, {"--help", "copy"}, {"copy", "--bogus", "-h"},
        {"-C", "nowhere", "status", "--help"}, {"map", "--ascii=yes", "--help"},
    };
    for (const auto& arguments : lines) {
        const ProcessResult result = RunProcess(BRENNVIK_CLI, arguments);
        EXPECT_EQ(result.status, 0) << arguments.back();
        // With a start position of 0, rfind can match only at the very beginning, so this asks
        // whether the text starts with the usage line without searching the rest.
        EXPECT_EQ(result.out.rfind("Usage: brennvik-cli", 0), 0u) << arguments.back();
        EXPECT_EQ(result.err, "") << arguments.back();
    }
}

TEST(CommandLineFileTest, FreeListsTenNumbersUnlessToldOtherwise)
{
    WorkingFolder folder;
    // Blocks 200 to 229, all empty. From 205 on there are 25 to list, so stopping at 214 shows the
    // default count of ten and not the end of the file.
    WriteFile("Anim.idx", EmptyIndex(30));
    const ProcessResult result = RunProcess(BRENNVIK_CLI, {"free", "--from", "205"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, "205\n206\n207\n208\n209\n210\n211\n212\n213\n214\n");
    // None left: nothing on standard output, and a person is told.
    Bytes used = EmptyIndex(30);
    // Fills the last ten blocks only. Blocks 200 to 219 stay empty, so the search from 220 must
    // not go back to the start of the file to find them.
    for (std::int32_t number = 220; number < 230; ++number)
        SetFirstField(used, number, 0, 0);
    WriteFile("Anim.idx", used);
    const ProcessResult none = RunProcess(BRENNVIK_CLI, {"free", "--from", "220"});
    EXPECT_EQ(none.status, 1);
    EXPECT_EQ(none.out, "");
    EXPECT_EQ(none.err, "brennvik-cli: no empty block from 220 on: every block from 220 to 229, the last, is in use\n");
}

// Past 4 TiB the file's last blocks have numbers above the 32-bit range:
// the highest number a user can type, 2147483647, stands for the end of the
// file in the refusal's text and in map's and free's default end.
TEST(CommandLineFileTest, AFileBeyondTheLastTypedNumber)
{
    WorkingFolder folder;
    const std::int64_t lastTyped = 2147483647;
    // Made empty first because resize_file needs a file that exists. The new size goes on past
    // block 2147483647, so that number is not the file's last.
    WriteFile("Anim.idx", {});
    // Sparse: every entry's first field 0, every block in use, but the last
    // typed one, emptied.
    std::filesystem::resize_file("Anim.idx", static_cast<std::uintmax_t>(BlockOffset(2147483647) + 100 * BlockSize));
    {
        // Opened for both reading and writing because output mode alone would cut the file back to
        // nothing. The braces close the stream, so its bytes have reached the file before the
        // program is run.
        std::fstream file("Anim.idx", std::ios::in | std::ios::out | std::ios::binary);
        file.seekp(BlockOffset(2147483647));
        // The image of a one-block index serves for any block: its bytes do not depend on the
        // number, so it can be written at the offset of 2147483647.
        const Bytes empty = EmptyIndex(1);
        file.write(reinterpret_cast<const char*>(empty.data()), static_cast<std::streamsize>(empty.size()));
    }
    // 2147483646 lies in the sparse part, which reads as zeros and so as used. Its neighbour is
    // the block just written, so an offset wrong by one block would show.
    const ProcessResult status = RunProcess(BRENNVIK_CLI, {"status", "200", "2147483646", "2147483647"});
    EXPECT_EQ(status.out, "200 used\n2147483646 used\n2147483647 empty\n");
    // 199 is one below the first block. The refusal gives 2147483647 as the upper end, although
    // the file goes on beyond it.
    const ProcessResult outside = RunProcess(BRENNVIK_CLI, {"copy", "199", "200"});
    EXPECT_EQ(outside.out, "Исходный номер вне файла! Допустимы номера от 200 до " + std::to_string(lastTyped) + ".\n");
    // No end is given, so the map runs from 2147483640 to 2147483647: eight blocks, seven used and
    // the last empty.
    const ProcessResult map = RunProcess(BRENNVIK_CLI, {"map", "--from", "2147483640", "--ascii"});
    EXPECT_EQ(map.out, "2147483640 #######.\n7 used, 1 empty\n");
    // Passes 47 used blocks, 2147483600 to 2147483646, and lists the only empty one. The search
    // must also end after the highest number without overflowing a 32-bit counter.
    const ProcessResult free = RunProcess(BRENNVIK_CLI, {"free", "--from", "2147483600"});
    EXPECT_EQ(free.out, "2147483647\n");
}

// The error of a file that cannot be opened: its full path and why.
std::string OpenError(const std::filesystem::path& file, const std::string& reason)
{
    // absolute works on the name alone, so the file need not exist, where canonical would fail for
    // a missing one. It resolves against the current folder, so call this while the test's
    // WorkingFolder is in force. The full stop is added here; give the reason without one.
    return "brennvik-cli: Cannot open file " + std::filesystem::absolute(file).string() + ": " + reason + ".\n";
}

// Takes one folder through the states in which opening fails: no file, a folder in its place, a
// read-only file, a file locked by another. Each state is cleared before the next is set up, so
// the order of the blocks matters.
TEST(CommandLineFileTest, AFileThatCannotBeOpenedIsAnErrorThatSaysWhereAndWhy)
{
    WorkingFolder folder;
    // The file is opened before any text is read: a bad text behind a
    // missing file shows only the open error.
    for (const auto& arguments : {std::vector<std::string>{"copy", "201", "202"},
                                  std::vector<std::string>{"copy", "abc", "202"},
                                  std::vector<std::string>{"status", "201"},
                                  std::vector<std::string>{"status", "x"},
                                  std::vector<std::string>{"free"},
                                  std::vector<std::string>{"map"},
                                  std::vector<std::string>{"copy", "201", "x", "--count", "2"}}) {
        const ProcessResult missing = RunProcess(BRENNVIK_CLI, arguments);
        EXPECT_EQ(missing.status, 2) << ::testing::PrintToString(arguments);
        EXPECT_EQ(missing.err, OpenError("Anim.idx", "there is no such file")) << ::testing::PrintToString(arguments);
    }
    // This folder exists but holds no index, so the error must be about the file, with the folder
    // given by -C in its path.
    std::filesystem::create_directory("empty");
    EXPECT_EQ(RunProcess(BRENNVIK_CLI, {"-C", "empty", "free"}).err,
              OpenError("empty/Anim.idx", "there is no such file"));

    std::filesystem::create_directory("Anim.idx");
    EXPECT_EQ(RunProcess(BRENNVIK_CLI, {"free"}).err, OpenError("Anim.idx", "it is a folder, not a file"));
    // Cleared away so that a file can be written under the same name.
    std::filesystem::remove("Anim.idx");

    WriteFile("Anim.idx", FixtureIndex());
    // Without a perm_options argument, permissions replaces the whole mode, which takes away the
    // right to write.
    std::filesystem::permissions("Anim.idx", std::filesystem::perms::owner_read | std::filesystem::perms::group_read |
                                                 std::filesystem::perms::others_read);
    EXPECT_EQ(RunProcess(BRENNVIK_CLI, {"copy", "201", "202"}).err, OpenError("Anim.idx", "the file is read-only"));
    // Adds the one right back and keeps the others. Otherwise the read-only error would stand in
    // the way of the lock error expected next.
    std::filesystem::permissions("Anim.idx", std::filesystem::perms::owner_write, std::filesystem::perm_options::add);

    {
        // Holds the file until the closing brace. The copy after the block then has to succeed,
        // which shows that the lock alone caused the refusal.
        const LockHolder holder("Anim.idx");
        const ProcessResult held = RunProcess(BRENNVIK_CLI, {"copy", "201", "202"});
        EXPECT_EQ(held.status, 2);
        EXPECT_EQ(held.out, "");
        EXPECT_EQ(held.err, OpenError("Anim.idx", "another program is using it; try again when that one has ended"));
    }
    // None of the refused copies may have written a byte.
    EXPECT_EQ(ReadFile("Anim.idx"), FixtureIndex());
    EXPECT_EQ(RunProcess(BRENNVIK_CLI, {"copy", "201", "202"}).status, 0) << "not free once the holder let go";
}

// A look that must undo an interrupted copy first waits while another
// program reads the file; Ctrl-C stops the wait at once, and nothing was
// changed. strace sends it at the look's third lock call: its second try to
// take the file exclusively, made while it waits.
TEST(CommandLineFileTest, ALookWaitingForAnotherProgramStopsAtCtrlC)
{
    WorkingFolder folder;
    if (!StraceWorks())
        GTEST_SKIP() << "strace cannot trace a program here";
    // The sealed journal is what turns a plain status into a look that needs the file exclusively;
    // without it the shared lock below would not make it wait.
    WriteFile("Anim.idx", FixtureIndex());
    WriteSealedJournal("Anim.idx-journal", FixtureIndex(), 203);
    ChildProcess reader("/usr/bin/flock", {"-s", "Anim.idx", "sleep", "10"});
    // The reader needs a moment to start and take its lock, and a look begun before that might
    // finish without waiting. Asks every 20 ms, 3000 times at most, which is 60 seconds.
    for (int i = 0; i < 3000 && OtherProcessCanLock("Anim.idx"); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // -f follows child processes too, and the trace goes to /dev/null because standard error is
    // compared whole below. when=3 counts the program's flock calls, so a change that adds or
    // drops a lock call before the wait moves the signal to another place, and this number must
    // change with it.
    const ProcessResult result = RunProcess(Strace, {"-f", "-o", "/dev/null", "-e", "trace=flock", "-e",
                                                     "inject=flock:signal=INT:when=3", BRENNVIK_CLI, "status", "201"});
    // Ends the reader now instead of letting it sleep out its ten seconds.
    reader.Signal(SIGTERM);
    // The status is that of strace, which ends itself by the same signal as the program it traced.
    // RunProcess reports such an end as -1.
    EXPECT_EQ(result.status, -1) << "not ended by the signal";
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "brennvik-cli: interrupted: nothing was changed\n");
    // The journal has to outlive the interruption, since the cut-short copy is still to be undone.
    EXPECT_TRUE(std::filesystem::exists("Anim.idx-journal"));
}

// Output that cannot be written, to a full disk or a closed standard
// output, is an error, never a success, even where the outcome line alone
// is lost: the change stays made (or refused), and the error says the rest.
struct LostOutput {
    // The first half of the test's name, so letters and digits only.
    const char* name;
    std::vector<std::string> arguments;
    bool copied;  // the command leaves 201 copied onto 202
    bool undo = false;  // the copy is made first, and taken back
};

// The test's parameter is a tuple, which GoogleTest prints element by element, so this serves for
// its first part.
void PrintTo(const LostOutput& row, std::ostream* out)
{
    *out << row.name;
}

// Each parameter pairs a command with a shell redirection that makes its standard output fail.
class LostOutputTest : public ::testing::TestWithParam<std::tuple<LostOutput, const char*>> {
protected:
    WorkingFolder folder;
};

// With standard output closed, descriptor 1 is free, and the system gives the lowest free number
// to the next file opened. That could be Anim.idx itself, and an outcome line would then be
// written into the index; hence the comparison of the file at the end.
TEST_P(LostOutputTest, IsAnErrorAndTheFileIsAsTheCommandLeftIt)
{
    const auto& [row, redirection] = GetParam();
    // Every write to /dev/full fails as if the disk were full.
    if (!std::filesystem::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full here";
    WriteFile("Anim.idx", FixtureIndex());
    // The plan holds the line "201 202", so the row that applies it ends with the same file as the
    // plain copies.
    WriteFile("one.plan", Bytes{'2', '0', '1', ' ', '2', '0', '2', '\n'});
    if (row.undo) {
        // Run without the redirection, since it only prepares the row. It is an ASSERT because
        // without a recorded copy the undo would have nothing to take back and the rest would test
        // something else.
        ASSERT_EQ(RunProcess(BRENNVIK_CLI, {"copy", "201", "202"}).out, "Усё!\n");
    }
    // After -c and its script, sh takes the next argument as $0 and the others as "$@", so the
    // program's path and its arguments pass through without being split or expanded. Only the
    // redirection is part of the script's text. exec puts the program in the shell's place, so the
    // status is the program's own.
    std::vector<std::string> arguments{"-c", std::string("exec \"$0\" \"$@\" ") + redirection, BRENNVIK_CLI};
    arguments.insert(arguments.end(), row.arguments.begin(), row.arguments.end());
    const ProcessResult result = RunProcess("/bin/sh", arguments);
    EXPECT_EQ(result.status, 2);
    // Only the end is compared, since a command may have more to say before this line.
    EXPECT_TRUE(result.err.ends_with("brennvik-cli: Cannot write to standard output.\n")) << result.err;
    // A closed standard output never lets a line of it into the file.
    EXPECT_TRUE(ReadFile("Anim.idx") == (row.copied ? WithBlockCopied(FixtureIndex(), 201, 202) : FixtureIndex()))
        << "Anim.idx is not as the command leaves it";
}

// The copying rows keep their change although the status is 2. The refusal would end with 1 if its
// message could be written; losing the message makes it 2 as well.
const LostOutput LostOutputs[] = {
    {"Free", {"free"}, false},
    {"Status", {"status", "201"}, false},
    {"Copy", {"copy", "201", "202"}, true},
    {"Range", {"copy", "201", "202", "--count", "1"}, true},
    {"Plan", {"apply", "one.plan"}, true},
    {"Undo", {"undo"}, false, true},
    {"Refusal", {"copy", "201", "203"}, false},
};

// Combine pairs every row with both redirections: seven commands, fourteen tests.
INSTANTIATE_TEST_SUITE_P(Outputs, LostOutputTest,
                         ::testing::Combine(::testing::ValuesIn(LostOutputs), ::testing::Values(">/dev/full", ">&-")),
                         [](const auto& info) {
                             // A test's name cannot hold ">" or "/", so the redirection is told by
                             // its second character: '&' in ">&-", '/' in ">/dev/full". The copy
                             // row becomes CopyToAClosedOutput and CopyToAFullDisk.
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param)[1] == '&' ? "ToAClosedOutput" : "ToAFullDisk");
                         });

// A file with no empty block: a run looked for says how far it looked.
TEST(CommandLineFileTest, ARunThatFindsNoEmptyBlockSaysWhereItLooked)
{
    WorkingFolder folder;
    // Blocks 200 to 202, all put in use below. With no empty block there is no longest run to
    // name, so the message differs from that of the table's FreeNoneFound row, and it starts at
    // the 201 asked for.
    Bytes file = EmptyIndex(3);
    for (const std::int32_t number : {200, 201, 202})
        SetFirstField(file, number, 0, 1);
    WriteFile("Anim.idx", file);
    const ProcessResult result = RunProcess(BRENNVIK_CLI, {"free", "--run", "2", "--from", "201"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err,
              "brennvik-cli: no run of 2 empty blocks from 201 on: every block from 201 to 202, the last, is in use\n");
}

TEST(CommandLineFileTest, AReadOnlyFileCanBeLookedAtButNotCopiedInto)
{
    WorkingFolder folder;
    WriteFile("Anim.idx", FixtureIndex());
    // Sets the whole mode to reading only, and it stays so to the end of the test. Every step
    // below has to work, or fail, without writing Anim.idx.
    std::filesystem::permissions("Anim.idx", std::filesystem::perms::owner_read | std::filesystem::perms::group_read |
                                                 std::filesystem::perms::others_read);
    // Dry runs belong with the looks: they report what they would do and need no right to write.
    // The last one also shows that a plan's lines are reported with file name and line number.
    const struct {
        std::vector<std::string> arguments;
        std::string out;
    } looks[] = {
        {{"status", "201", "202"}, "201 used\n202 empty\n"},
        {{"free", "--count", "1"}, "200\n"},
        {{"map", "--ascii"}, "200 .#.#..\n2 used, 4 empty\n"},
        {{"copy", "-n", "201", "202"}, "would copy block 201 onto 202\nDry run: nothing changed.\n"},
        {{"apply", "-n", "plan.txt"}, "plan.txt:1: would copy block 203 onto 204\nDry run: nothing changed.\n"},
    };
    const std::string plan = "203 204\n";
    WriteFile("plan.txt", Bytes(plan.begin(), plan.end()));
    for (const auto& look : looks) {
        const ProcessResult result = RunProcess(BRENNVIK_CLI, look.arguments);
        EXPECT_EQ(result.status, 0) << look.arguments[0] << ": " << result.err;
        EXPECT_EQ(result.out, look.out) << look.arguments[0];
    }
    // The same copy without -n is refused, so it is the dry run alone that lets it through above.
    EXPECT_EQ(RunProcess(BRENNVIK_CLI, {"copy", "201", "202"}).err, OpenError("Anim.idx", "the file is read-only"));
    // Another that only reads, holding the file shared, leaves it to looks.
    {
        ChildProcess reader("/usr/bin/flock", {"-s", "Anim.idx", "sleep", "2"});
        // Waits until the reader really has its lock, 100 tries of 20 ms or about two seconds at
        // most.
        for (int i = 0; i < 100 && OtherProcessCanLock("Anim.idx"); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        const ProcessResult look = RunProcess(BRENNVIK_CLI, {"status", "201"});
        EXPECT_EQ(look.status, 0) << look.err;
        EXPECT_EQ(look.out, "201 used\n");
        // Waits for the reader to end, so that its shared lock is gone before the next block takes
        // one of its own.
        reader.Wait();
    }
    // A look waits for no copy in progress: it is refused while one holds
    // the file.
    {
        const LockHolder holder("Anim.idx");
        EXPECT_EQ(RunProcess(BRENNVIK_CLI, {"status", "201"}).err,
                  OpenError("Anim.idx", "another program is using it; try again when that one has ended"));
    }
    // A journal cut off before the file was touched needs nothing of the
    // file: it is removed, and the look goes on.
    WriteFile("Anim.idx-journal", Bytes(100, 0));
    const ProcessResult torn = RunProcess(BRENNVIK_CLI, {"status", "201"});
    EXPECT_EQ(torn.status, 0) << torn.err;
    EXPECT_EQ(torn.out, "201 used\n");
    // Removing a file needs the right to write to its folder, not to the file, so this works
    // although Anim.idx is read-only.
    EXPECT_FALSE(std::filesystem::exists("Anim.idx-journal"));
    // A sealed one must be undone before the file can be looked at, and a
    // read-only file cannot be: every look says so and changes nothing.
    WriteSealedJournal("Anim.idx-journal", FixtureIndex(), 203);
    // Even a command that only reads must fail here: the index may be half changed, and showing it
    // would give wrong answers.
    const ProcessResult result = RunProcess(BRENNVIK_CLI, {"status", "201"});
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.err, "brennvik-cli: Anim.idx-journal records a copy that was cut short, which must be undone "
                          "before Anim.idx can be read, and Anim.idx cannot be written: the file is read-only.\n");
    // The journal stays, so the copy can still be undone once the file may be written again.
    EXPECT_TRUE(std::filesystem::exists("Anim.idx-journal"));
    EXPECT_EQ(ReadFile("Anim.idx"), FixtureIndex());
}

TEST(CommandLineFileTest, AFileOnAReadOnlyFileSystemCanBeLookedAtButNotCopiedInto)
{
    WorkingFolder folder;
    std::filesystem::create_directory("ro");
    WriteFile("ro/Anim.idx", FixtureIndex());
    // Mounts the folder onto itself read-only, which takes rights an ordinary user often lacks,
    // hence the skip. The index is written before this because nothing can be written there
    // afterwards.
    if (RunProcess("/bin/mount", {"--bind", "-o", "ro", "ro", "ro"}).status != 0)
        GTEST_SKIP() << "a read-only bind mount cannot be made here";
    // Undoes the mount however the test ends. It is declared after the skip, so it runs only for a
    // mount that was made, and after folder, so it is destroyed first, while the relative name
    // "ro" still leads to the mount.
    struct Unmount {
        ~Unmount() { RunProcess("/bin/umount", {"ro"}); }
    } unmount;
    // The file's own mode allows writing here, so the reason given must be the file system and not
    // the file.
    EXPECT_EQ(RunProcess(BRENNVIK_CLI, {"-C", "ro", "copy", "201", "202"}).err,
              OpenError("ro/Anim.idx", "the file system is read-only"));
    // Looking must not depend on creating or changing anything beside the index, since the whole
    // folder refuses writes.
    const ProcessResult look = RunProcess(BRENNVIK_CLI, {"-C", "ro", "status", "201"});
    EXPECT_EQ(look.out, "201 used\n") << look.err;
}

} // namespace
