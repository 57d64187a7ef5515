// The files of the program's own beside Anim.idx (its history, the journal
// of earlier versions) are never reached through a symbolic link at their
// names, such as an archive unpacked there may bring: every command refuses,
// says what stands there, exits 2, and what the link leads to is left byte
// for byte, as are Anim.idx and the link.

#include "tests/support/IndexFixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Blocks 200 to 209, 201 in use.
Bytes FixtureIndex()
{
    Bytes file = EmptyIndex(10);
    SetFirstField(file, 201, 3, 7);
    return file;
}

// A text file of 18 bytes outside the folder, which a link may lead to.
const std::string Profile = "export EDITOR=vim\n";

struct Planted {
    const char* name;
    const char* own;      // the name in the folder "data" beside Anim.idx
    const char* leadsTo;  // from that folder
    const char* what;     // what the refusal says stands there
};

void PrintTo(const Planted& row, std::ostream* out)
{
    *out << row.name;
}

class OwnFilesTest : public ::testing::TestWithParam<Planted> {
protected:
    WorkingFolder folder;
};

TEST_P(OwnFilesTest, EveryCommandRefusesALinkAtTheirNamesAndLeavesWhatItLeadsTo)
{
    const Planted& row = GetParam();
    fs::create_directory("data");
    WriteFile("data/Anim.idx", FixtureIndex());
    WriteFile(".profile", Bytes(Profile.begin(), Profile.end()));
    WriteFile("data/autumn.plan", Bytes{'2', '0', '1', ' ', '2', '0', '5', '\n'});
    const fs::path link = fs::path("data") / row.own;
    fs::create_symlink(row.leadsTo, link);
    const std::string refusal = "brennvik-cli: " + fs::absolute(link).string() + " is " + row.what +
                                ", not a file of this program's; nothing was changed.\n";
    for (const std::vector<std::string>& command :
         {std::vector<std::string>{"copy", "201", "205"}, {"copy", "201", "205", "--count", "2"},
          {"apply", "autumn.plan"}, {"undo"}, {"undo", "--dry-run"}, {"undo", "--forget"}, {"history"},
          {"status", "201"}, {"free"}, {"map"}}) {
        std::vector<std::string> arguments{"-C", "data"};
        arguments.insert(arguments.end(), command.begin(), command.end());
        const ProcessResult run = RunProcess(BRENNVIK_CLI, arguments);
        const std::string shown = ::testing::PrintToString(command);
        EXPECT_EQ(run.status, 2) << shown;
        EXPECT_EQ(run.out, "") << shown;
        EXPECT_EQ(run.err, refusal) << shown;
        EXPECT_EQ(ReadFile(".profile"), Bytes(Profile.begin(), Profile.end())) << shown;
        EXPECT_FALSE(fs::exists("gone")) << shown;
        EXPECT_EQ(ReadFile("data/Anim.idx"), FixtureIndex()) << shown;
        EXPECT_EQ(fs::read_symlink(link), row.leadsTo) << shown;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Links, OwnFilesTest,
    ::testing::Values(Planted{"HistoryToAFileOutside", "Anim.idx-history", "../.profile", "a symbolic link"},
                      Planted{"HistoryToNothing", "Anim.idx-history", "../gone", "a symbolic link that leads nowhere"},
                      Planted{"JournalToAFileOutside", "Anim.idx-journal", "../.profile", "a symbolic link"},
                      Planted{"JournalToNothing", "Anim.idx-journal", "../gone", "a symbolic link that leads nowhere"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
