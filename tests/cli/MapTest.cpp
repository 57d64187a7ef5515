/*
 * Runs the map command as a separate process on an index of 820 blocks and compares its exit
 * status, output and error text with a table of expected pictures. Each row becomes a test of its
 * own, which writes the file, sets the locale, runs the command and reads the file back, since
 * drawing must leave it unchanged. The locale has to be set before the process starts, as a child
 * takes its environment at that moment.
 */
#include "tests/support/IndexFixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace {

// Blocks 200 to 1019: 200, 209, 210, 249, 250, 260, 999 and 1000 in use.
Bytes FixtureIndex()
{
    Bytes file = EmptyIndex(820);
    for (const std::int32_t number : {200, 209, 210, 249, 250, 260, 999, 1000})
        SetFirstField(file, number, number % 175, 0);
    return file;
}

// Sets LC_ALL for the processes started while it lives.
class Locale {
public:
    explicit Locale(const char* name)
    {
        // The text is copied into a string, since the setenv below may invalidate what getenv
        // returned.
        if (const char* previous = std::getenv("LC_ALL"))
            previous_ = previous;
        setenv("LC_ALL", name, 1);
    }
    ~Locale()
    {
        // A variable that was not set before is removed again rather than left behind with some
        // value.
        if (previous_)
            setenv("LC_ALL", previous_->c_str(), 1);
        else
            unsetenv("LC_ALL");
    }
    Locale(const Locale&) = delete;
    Locale& operator=(const Locale&) = delete;

private:
    std::optional<std::string> previous_;
};

struct Picture {
    const char* name;
    const char* locale;
    std::vector<std::string> arguments;
    int status;
    std::string out;
    std::string err;  // for a usage error: the first line only
};

void PrintTo(const Picture& row, std::ostream* out)
{
    *out << row.name;
}

class MapTest : public ::testing::TestWithParam<Picture> {
protected:
    WorkingFolder folder;
};

TEST_P(MapTest, DrawsTheBlocksCharacterByCharacter)
{
    const Picture& row = GetParam();
    WriteFile("Anim.idx", FixtureIndex());
    const Locale locale(row.locale);
    const ProcessResult result = RunProcess(BRENNVIK_CLI, row.arguments);
    EXPECT_EQ(result.status, row.status);
    EXPECT_EQ(result.out, row.out);
    // If there is no line break, find gives npos and npos + 1 wraps to 0, so the text compares as
    // empty and the row fails.
    EXPECT_EQ(result.err.substr(0, row.status == 64 ? result.err.find('\n') + 1 : std::string::npos), row.err);
    EXPECT_EQ(ReadFile("Anim.idx"), FixtureIndex());
}

const std::string Outside = " вне файла! Допустимы номера от 200 до 1019.\n";

// A row holds 50 blocks counted from --from: 200 to 260 is 61 blocks, so the second row starts at
// 250, and 6 used and 55 empty add up to 61. Numbers are as wide as the last row's first one: 3
// digits for 990 to 1005, 4 once a row starts at 1010. Refusals by the file go to standard output
// with status 1, usage errors to standard error with 64.
const Picture Pictures[] = {
    {"TwoRows", "C", {"map", "--to", "260"}, 0,
     "200 #........# #......... .......... .......... .........#\n"
     "250 #......... #\n"
     "6 used, 55 empty\n", ""},
    {"Utf8Locale", "C.UTF-8", {"map", "--from", "245", "--to", "262"}, 0,
     "245 ····██···· ·····█··\n"
     "3 used, 15 empty\n", ""},
    {"AsciiAsked", "C.UTF-8", {"map", "--from", "245", "--to", "262", "--ascii"}, 0,
     "245 ....##.... .....#..\n"
     "3 used, 15 empty\n", ""},
    {"NumbersWidenRightAligned", "C", {"map", "--from", "960", "--to", "1019"}, 0,
     " 960 .......... .......... .......... .........# #.........\n"
     "1010 ..........\n"
     "2 used, 58 empty\n", ""},
    {"RowNumbersAsWideAsTheLastRowsFirst", "C", {"map", "--from", "990", "--to", "1005", "--ascii"}, 0,
     "990 .........# #.....\n"
     "2 used, 14 empty\n", ""},
    {"ToTheLastBlock", "C", {"map", "--from", "$3F6"}, 0,
     "1014 ......\n"
     "0 used, 6 empty\n", ""},
    {"OneBlock", "C", {"map", "--from", "1000", "--to", "1000"}, 0, "1000 #\n1 used, 0 empty\n", ""},
    {"FromOutside", "C", {"map", "--from", "199", "--to", "2000"}, 1, "Номер 199" + Outside, ""},
    {"ToOutside", "C", {"map", "--to", "1020"}, 1, "Номер 1020" + Outside, ""},
    {"FromAboveTo", "C", {"map", "--from", "300", "--to", "299"}, 64, "", "brennvik-cli: --from 300 lies above --to 299\n"},
    {"FromNotANumber", "C", {"map", "--from", "abc"}, 64, "", "brennvik-cli: --from needs a number, not 'abc'\n"},
    {"ToTwice", "C", {"map", "--to", "300", "--to", "300"}, 64, "", "brennvik-cli: --to is given twice\n"},
    {"ANumberWithoutOption", "C", {"map", "300"}, 64, "", "brennvik-cli: map takes options only, not '300'\n"},
    {"UnknownOption", "C", {"map", "--count", "3"}, 64, "", "brennvik-cli: map has no option '--count'\n"},
};

INSTANTIATE_TEST_SUITE_P(Arguments, MapTest, ::testing::ValuesIn(Pictures),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
