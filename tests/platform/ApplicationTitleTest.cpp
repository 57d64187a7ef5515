/*
 * Feeds paths to ApplicationTitle and compares the title that comes back. Each row carries its
 * test name, a path and the expected title, and the one test body runs once per row, so a new case
 * needs only a new row.
 */
#include "platform/ApplicationTitle.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct TitleCase {
    const char* name;
    std::string path;
    std::string title;
};

class ApplicationTitleTest : public ::testing::TestWithParam<TitleCase> {};

TEST_P(ApplicationTitleTest, ComesFromTheExecutableName)
{
    EXPECT_EQ(ApplicationTitle(GetParam().path), GetParam().title);
}

// A folder deeper than the 260 characters of an old Windows path.
const std::string DeepFolder = "C:\\" + std::string(300, 'd') + "\\";

// The folder has to go before the cut at the first dot: cut first, /some.dir/tool would lose
// "tool". A name that starts with a dot leaves nothing, and the first letter stays as it is while
// the rest goes to lower case.
INSTANTIATE_TEST_SUITE_P(Paths, ApplicationTitleTest,
    ::testing::Values(
        TitleCase{"Plain", "/usr/bin/brennvik", "brennvik"},
        TitleCase{"Extension", "/opt/tools/Brennvik.exe", "Brennvik"},
        TitleCase{"Capitals", "BRENNVIK.EXE", "Brennvik"},
        TitleCase{"CutAtFirstDot", "/x/Patch.v2.bin", "Patch"},
        TitleCase{"Cyrillic", "/x/ЖГИ.exe", "Жги"},
        TitleCase{"AccentedFirstLetterKept", "/x/ÉTAPE.exe", "Étape"},
        TitleCase{"DotInFolder", "/some.dir/tool", "tool"},
        TitleCase{"WindowsFolders", "C:\\Program Files\\Brennvik\\BRENNVIK.EXE", "Brennvik"},
        TitleCase{"MixedSeparators", "C:/Tools\\sub/Brennvik.exe", "Brennvik"},
        TitleCase{"DeepFolder", DeepFolder + "Brennvik.exe", "Brennvik"},
        TitleCase{"LongName", DeepFolder + std::string(300, 'X') + ".exe", "X" + std::string(299, 'x')},
        TitleCase{"NoName", "/x/.hidden", ""}),
    [](const ::testing::TestParamInfo<TitleCase>& info) { return info.param.name; });

} // namespace
