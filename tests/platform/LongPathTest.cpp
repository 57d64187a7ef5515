#include "platform/LongPath.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Names long enough that two of them pass MAX_PATH.
const std::string A(150, 'a');
const std::string B(150, 'b');

struct Conversion {
    const char* name;
    std::string path;
    std::string current;
    std::string expected;
};

void PrintTo(const Conversion& row, std::ostream* out)
{
    *out << row.name;
}

class LongPathTest : public ::testing::TestWithParam<Conversion> {};

TEST_P(LongPathTest, ReachesPastMaxPathWhereItMustAndNowhereElse)
{
    const Conversion& row = GetParam();
    EXPECT_EQ(LongPath(row.path, row.current), row.expected);
}

const Conversion Conversions[] = {
    {"ShortRelative", "Anim.idx", "C:\\work", "Anim.idx"},
    {"ShortAbsolute", "C:/data/Anim.idx", "C:\\work", "C:/data/Anim.idx"},
    {"LongOnADrive", "C:\\" + A + "\\" + B + "\\Anim.idx", "C:\\work", "\\\\?\\C:\\" + A + "\\" + B + "\\Anim.idx"},
    {"LongWithForwardSlashes", "C:/" + A + "/" + B + "/Anim.idx", "C:\\work", "\\\\?\\C:\\" + A + "\\" + B + "\\Anim.idx"},
    {"LongOnAShare", "\\\\server\\share\\" + A + "\\" + B, "C:\\work", "\\\\?\\UNC\\server\\share\\" + A + "\\" + B},
    {"LongRelative", A + "\\" + B + "\\Anim.idx", "C:\\work", "\\\\?\\C:\\work\\" + A + "\\" + B + "\\Anim.idx"},
    {"ShortNameInALongFolder", "Anim.idx", "C:\\" + A + "\\" + B, "\\\\?\\C:\\" + A + "\\" + B + "\\Anim.idx"},
    {"RelativeOnALongShare", "Anim.idx", "\\\\server\\share\\" + A + "\\" + B,
     "\\\\?\\UNC\\server\\share\\" + A + "\\" + B + "\\Anim.idx"},
    {"DotsTakenOut", "C:\\" + A + "\\.\\x\\..\\" + B, "C:\\work", "\\\\?\\C:\\" + A + "\\" + B},
    {"FromTheRootOfTheCurrentDrive", "\\" + A + "\\" + B, "D:\\work", "\\\\?\\D:\\" + A + "\\" + B},
    {"AlreadyPrefixed", "\\\\?\\C:\\" + A, "C:\\work", "\\\\?\\C:\\" + A},
    // Working folders as the system names them, the "\\?\" prefix included:
    // the names under them as written.
    {"UnderAPrefixedFolder", "Anim.idx", "\\\\?\\C:\\" + A + "\\" + B, "\\\\?\\C:\\" + A + "\\" + B + "\\Anim.idx"},
    {"UnderAPrefixedShare", "Anim.idx", "\\\\?\\UNC\\server\\share\\" + A + "\\" + B,
     "\\\\?\\UNC\\server\\share\\" + A + "\\" + B + "\\Anim.idx"},
    {"UnderAPrefixedFolderWithADot", "Anim.idx", "\\\\?\\C:\\" + A + "\\mods.\\" + B,
     "\\\\?\\C:\\" + A + "\\mods.\\" + B + "\\Anim.idx"},
    // Win32 drops the dots and blanks that end a name; past MAX_PATH the
    // prefix would keep them, so they are dropped first.
    {"DotsAndBlanksEndingANameDropped", "C:\\" + A + "\\mods. .\\" + B, "C:\\work", "\\\\?\\C:\\" + A + "\\mods\\" + B},
    // D:folder: on the current drive, from its folder; on another, from
    // its root, as a process that never was on that drive takes it.
    {"DriveRelativeOnTheCurrentDrive", "c:" + A, "C:\\" + B, "\\\\?\\C:\\" + B + "\\" + A},
    {"DriveRelativeOnAnotherDrive", "D:" + A + "\\" + B, "C:\\work", "\\\\?\\D:\\" + A + "\\" + B},
    // The edge: an absolute form of 247 characters (the most a folder's
    // path may be, less its separator) as it came; of 248, prefixed.
    {"AtTheLongestShortPath", "C:\\" + std::string(244, 'c'), "C:\\work", "C:\\" + std::string(244, 'c')},
    {"OnePastTheLongestShortPath", "C:\\" + std::string(245, 'c'), "C:\\work", "\\\\?\\C:\\" + std::string(245, 'c')},
};

INSTANTIATE_TEST_SUITE_P(Paths, LongPathTest, ::testing::ValuesIn(Conversions),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
