/*
 * Tests copy with --count as a separate process: a range is copied whole or nothing changes. A
 * table of runs covers successes, refusals and usage errors on a file of twenty blocks, each
 * compared with an expected file built in memory and, on failure, with a snapshot of the folder.
 * Further tests use files of their own to check a refusal late in a long range, usage errors when
 * there is no index file, and a range larger than the memory the process may use.
 */
#include "index/BlockLayout.h"
#include "tests/support/IndexFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

// Begins with a space because the rows put the word for source or new in front of it. It must be
// defined before the table that uses it.
const std::string Outside = " номер вне файла! Допустимы номера от 200 до 219.\n";

// One command line with its expected outcome. Status 1 is a refusal told on standard output; 2 and
// 64 are errors told on standard error.
struct RangeCopy {
    const char* name;
    std::vector<std::string> arguments;
    int status;
    std::string out;
    std::string err;  // for a usage error: the first line only
    std::vector<std::pair<std::int32_t, std::int32_t>> copies = {};  // what the file must show copied
    // Separates what is refused by reading alone from what needs a new file in the folder: with
    // this set, a used new block is still reported as such, while a good copy fails for want of
    // its history.
    bool folderTakesNoFile = false;  // run in a folder where no file can be made (chattr +i)
};

void PrintTo(const RangeCopy& row, std::ostream* out)
{
    *out << row.name;
}

class RangeCopyTest : public ::testing::TestWithParam<RangeCopy> {
protected:
    WorkingFolder folder;
};

// The folder's entries and its modification time: what a refusal must leave
// as it was.
struct FolderState {
    std::vector<std::string> names;
    std::filesystem::file_time_type modified;
    // Compares names and time together. A file made and deleted again leaves the names equal but
    // moves the folder's time.
    bool operator==(const FolderState&) const = default;
};

FolderState StateOf(const std::filesystem::path& folder)
{
    FolderState state{{}, std::filesystem::last_write_time(folder)};
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        state.names.push_back(entry.path().filename().string());
    // The iterator's order is unspecified, so the names are sorted to make two snapshots
    // comparable.
    std::sort(state.names.begin(), state.names.end());
    return state;
}

// Makes the working folder take no new file while it lives.
class Immutable {
public:
    // An immutable folder takes no new or removed entries, while files already in it can still be
    // written. made_ records whether chattr succeeded, so that the destructor undoes only what was
    // done here.
    Immutable() : made_(RunProcess("/usr/bin/chattr", {"+i", "."}).status == 0) {}
    ~Immutable()
    {
        // Must run before the working folder is cleared away, since an immutable folder cannot be
        // emptied. The test keeps this object as a local, which ends before the fixture's member
        // does.
        if (made_)
            RunProcess("/usr/bin/chattr", {"-i", "."});
    }
    // A copy would lift the flag when it ended, while the first object still counted on it.
    Immutable(const Immutable&) = delete;
    Immutable& operator=(const Immutable&) = delete;
    bool Made() const { return made_; }

private:
    bool made_;
};

TEST_P(RangeCopyTest, CopiesAllOrNothingAndExitsWithItsStatus)
{
    const RangeCopy& row = GetParam();
    // Written before the folder is made immutable; afterwards the file could not be created.
    WriteFile("Anim.idx", TwentyBlocksFourUsed());
    // Stays empty for ordinary rows, so chattr runs only for those that ask for it. Where the flag
    // cannot be set the row is skipped, as it would otherwise run in a normal folder and fail.
    std::optional<Immutable> immutable;
    if (row.folderTakesNoFile && !immutable.emplace().Made())
        GTEST_SKIP() << "no folder can be made immutable here (chattr +i needs root and ext2-4, XFS or Btrfs)";
    const FolderState before = StateOf(".");
    const ProcessResult result = RunProcess(BRENNVIK_CLI, row.arguments);
    EXPECT_EQ(result.status, row.status);
    EXPECT_EQ(result.out, row.out);
    // Usage errors are compared up to and including their first line break, other errors in full.
    // With no line break at all npos + 1 is 0, and the empty text fails the comparison.
    EXPECT_EQ(result.err.substr(0, row.status == 64 ? result.err.find('\n') + 1 : std::string::npos), Here(row.err));
    Bytes expected = TwentyBlocksFourUsed();
    for (const auto& [from, to] : row.copies)
        expected = WithBlockCopied(expected, from, to);
    EXPECT_EQ(ReadFile("Anim.idx"), expected);
    // Only a run that did not succeed must leave the folder alone; a copy that was made may add
    // its history there.
    if (row.status != 0) {
        EXPECT_TRUE(StateOf(".") == before) << "the folder changed";
    }
}

// The last start for a range is 219 - count + 1: 217 for 3 blocks, 200 for 20. The rows also fix
// which fault is named when several apply. Overlap comes before an empty source: 204 to 208 and
// 200 to 204 share 204, and that is reported although 204 is empty. An empty source comes before a
// used new block: copying 203 to 204 onto 205 to 206 names 204, not 205. With 2147483647 and a
// count of 2 the end would overflow 32 bits, so the start must be refused by itself.
const RangeCopy Runs[] = {
    {"ThreeBlocks", {"copy", "201", "210", "--count", "3"}, 0, "Усё!\n", "", {{201, 210}, {202, 211}, {203, 212}}},
    {"CountFirstAndInHex", {"copy", "--count", "$3", "$C9", "0xD2"}, 0, "Усё!\n", "", {{201, 210}, {202, 211}, {203, 212}}},
    {"OneBlock", {"copy", "205", "219", "--count", "1"}, 0, "Усё!\n", "", {{205, 219}}},
    {"NextToEachOther", {"copy", "201", "206", "--count", "3"}, 0, "Усё!\n", "", {{201, 206}, {202, 207}, {203, 208}}},
    {"SourcePastTheEnd", {"copy", "218", "210", "--count", "3"}, 1,
     "Исходный диапазон 218–220 выходит за конец файла! Диапазон из 3 блоков может начинаться не дальше 217.\n", ""},
    // A range of the whole file's length can start at its first block.
    {"AsLongAsTheFilePastTheEnd", {"copy", "201", "200", "--count", "20"}, 1,
     "Исходный диапазон 201–220 выходит за конец файла! Диапазон из 20 блоков может начинаться не дальше 200.\n", ""},
    {"NewPastTheEnd", {"copy", "201", "218", "--count", "3"}, 1,
     "Новый диапазон 218–220 выходит за конец файла! Диапазон из 3 блоков может начинаться не дальше 217.\n", ""},
    {"SourceBelowTheFirst", {"copy", "199", "210", "--count", "2"}, 1, "Исходный" + Outside, ""},
    {"BothOutsideSourceFirst", {"copy", "219", "219", "--count", "2"}, 1,
     "Исходный диапазон 219–220 выходит за конец файла! Диапазон из 2 блоков может начинаться не дальше 218.\n", ""},
    {"SourceWouldWrap", {"copy", "2147483647", "210", "--count", "2"}, 1, "Исходный" + Outside, ""},
    {"NewWouldWrap", {"copy", "201", "2147483647", "--count", "2"}, 1, "Новый" + Outside, ""},
    {"Overlapping", {"copy", "201", "203", "--count", "3"}, 1, "Исходный и новый диапазоны пересекаются!\n", ""},
    {"SameRange", {"copy", "201", "201", "--count", "1"}, 1, "Исходный и новый диапазоны пересекаются!\n", ""},
    {"OverlapBeforeEmptySource", {"copy", "204", "200", "--count", "5"}, 1, "Исходный и новый диапазоны пересекаются!\n", ""},
    {"FirstEmptySource", {"copy", "202", "210", "--count", "4"}, 1, "Исходный блок 204 пуст!\n", ""},
    {"EmptySourceBeforeUsedNew", {"copy", "203", "205", "--count", "2"}, 1, "Исходный блок 204 пуст!\n", ""},
    {"FirstUsedNew", {"copy", "201", "204", "--count", "3"}, 1, "Новый блок 205 используется!\n", ""},
    {"FirstUsedNewWhereNoFileCanBeMade", {"copy", "201", "204", "--count", "3"}, 1, "Новый блок 205 используется!\n", "",
     {}, true},
    {"ThreeBlocksWhereNoFileCanBeMade", {"copy", "201", "210", "--count", "3"}, 2, "",
     "brennvik-cli: Cannot create file {here}/Anim.idx-history: no file may be made in its folder; a copy needs room "
     "for its history there.\n",
     {}, true},
    {"BadSourceText", {"copy", "abc", "210", "--count", "2"}, 2, "", "brennvik-cli: 'abc' is not a valid integer value.\n"},
    {"BadNewTextBeforeTheRange", {"copy", "218", "x", "--count", "9"}, 2, "", "brennvik-cli: 'x' is not a valid integer value.\n"},
    {"CountZero", {"copy", "201", "210", "--count", "0"}, 64, "", "brennvik-cli: --count must be from 1 to 1000000\n"},
    {"CountNegative", {"copy", "201", "210", "--count", "-1"}, 64, "", "brennvik-cli: --count must be from 1 to 1000000\n"},
    {"CountLargest", {"copy", "201", "210", "--count", "1000000"}, 1,
     "Исходный диапазон 201–1000200 выходит за конец файла! В файле нет 1000000 блоков подряд.\n", ""},
    {"CountTooLarge", {"copy", "201", "210", "--count", "1000001"}, 64, "", "brennvik-cli: --count must be from 1 to 1000000\n"},
    {"CountNotANumber", {"copy", "201", "210", "--count", "3 "}, 64, "", "brennvik-cli: --count needs a number, not '3 '\n"},
    {"CountWithoutValue", {"copy", "201", "210", "--count"}, 64, "", "brennvik-cli: --count needs a number\n"},
    {"CountTwice", {"copy", "201", "210", "--count", "2", "--count", "2"}, 64, "", "brennvik-cli: --count is given twice\n"},
    {"UnknownOption", {"copy", "201", "210", "--to", "2"}, 64, "", "brennvik-cli: copy has no option '--to'\n"},
};

INSTANTIATE_TEST_SUITE_P(Arguments, RangeCopyTest, ::testing::ValuesIn(Runs),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RangeCopyFileTest, ARefusalPastTheFirstChunkNamesItsBlock)
{
    // Blocks 200 to 499: 200 to 299 in use but 270, 300 to 499 empty but
    // 380. A chunk is 64 blocks: 270 and 380 lie in the second.
    WorkingFolder folder;
    // 300 blocks, numbered 200 to 499.
    Bytes file = EmptyIndex(300);
    for (std::int32_t number = 200; number < 300; ++number) {
        if (number != 270)
            SetFirstField(file, number, 5, number);
    }
    SetFirstField(file, 380, 0, 1);
    WriteFile("Anim.idx", file);
    // Counted from the start of a range, 200 has its first chunk at 200 to 263 and 201 at 201 to
    // 264, so 270 is in the second both times. The first case also covers 380 among its new
    // blocks, yet the empty source is named. In the second the new range ends at 379, just short
    // of 380. In the third the source ends at 269, just short of 270, and the new range starts at
    // 312, so its second chunk begins at 376 and holds 380.
    const struct {
        std::vector<std::string> arguments;
        std::string out;
    } refusals[] = {
        {{"copy", "200", "300", "--count", "100"}, "Исходный блок 270 пуст!\n"},
        {{"copy", "201", "310", "--count", "70"}, "Исходный блок 270 пуст!\n"},
        {{"copy", "200", "312", "--count", "70"}, "Новый блок 380 используется!\n"},
    };
    for (const auto& refusal : refusals) {
        const ProcessResult result = RunProcess(BRENNVIK_CLI, refusal.arguments);
        // The fourth argument, --count itself, is left out of the message.
        const std::string context = refusal.arguments[1] + " " + refusal.arguments[2] + " " + refusal.arguments[4];
        EXPECT_EQ(result.status, 1) << context;
        EXPECT_EQ(result.out, refusal.out) << context;
    }
    // One comparison after all three runs is enough, since none of them may write to the file.
    EXPECT_EQ(ReadFile("Anim.idx"), file);
}

// With no index file here, a program that opened it first would report that instead. Status 64 and
// the absence of that message show that the arguments were judged first.
TEST(RangeCopyFileTest, UsageErrorsAreFoundBeforeTheFileIsOpened)
{
    WorkingFolder folder;  // no Anim.idx
    for (const auto& arguments : {std::vector<std::string>{"copy", "201", "210", "--count", "0"},
                                  std::vector<std::string>{"copy", "201", "210", "--count"},
                                  std::vector<std::string>{"map", "--from", "abc"},
                                  std::vector<std::string>{"map", "--to", "300", "--to", "301"},
                                  std::vector<std::string>{"map", "--from", "300", "--to", "299"},
                                  std::vector<std::string>{"map", "--to", "199"}}) {
        const ProcessResult result = RunProcess(BRENNVIK_CLI, arguments);
        EXPECT_EQ(result.status, 64) << arguments[0] << " " << arguments[1];
        EXPECT_EQ(result.err.find("Cannot open file"), std::string::npos) << result.err;
    }
}

TEST(RangeCopyFileTest, ARangeLargerThanTheMemoryAllowedIsCopiedAllTheSame)
{
    // 100,000 blocks in use (never written: sparse, every first field 0),
    // then 100,000 empty ones: 210 MB to copy, by a process that may have
    // 64 MB of address space, code and libraries included.
#ifdef BRENNVIK_SANITIZED
    GTEST_SKIP() << "AddressSanitizer reserves terabytes of address space for itself: no limit can be set";
#endif
    WorkingFolder folder;
    constexpr std::int64_t Blocks = 100000;
    {
        // The braces close the stream, and so flush it, before the program is started on the file.
        std::ofstream file("Anim.idx", std::ios::binary);
        // Seeking past the end and then writing leaves a gap that reads as zeros, which makes the
        // source blocks without writing them.
        file.seekp(Blocks * BlockSize);
        const std::string empty(static_cast<std::size_t>(1000 * BlockSize), '\xFF');
        // 100 writes of 1000 blocks each fill the second half with 0xFF.
        for (int i = 0; i < Blocks / 1000; ++i)
            file.write(empty.data(), static_cast<std::streamsize>(empty.size()));
    }
    // The limit applies to the shell and the program that replaces it, not to this test, which
    // reads the whole file into memory below. The new range starts at 200 + 100000 = 100200, right
    // behind the source.
    const ProcessResult result = RunProcess(
        "/bin/sh", {"-c", "ulimit -v 64000 && exec \"$0\" \"$@\"", BRENNVIK_CLI, "copy", "200", "100200", "--count", "100000"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "Усё!\n");
    std::ifstream file("Anim.idx", std::ios::binary);
    std::vector<char> bytes(static_cast<std::size_t>(2 * Blocks * BlockSize));
    ASSERT_TRUE(file.read(bytes.data(), static_cast<std::streamsize>(bytes.size())));
    // The source is all zeros and the new range started as all 0xFF, so the file is zero
    // throughout only if the whole range was copied and the source left alone. Counting also
    // spares a second buffer of that size.
    EXPECT_EQ(std::count(bytes.begin(), bytes.end(), '\0'), static_cast<std::ptrdiff_t>(bytes.size()))
        << "the new range is not a copy of the source";
    EXPECT_FALSE(std::filesystem::exists("Anim.idx-journal"));
}

} // namespace
