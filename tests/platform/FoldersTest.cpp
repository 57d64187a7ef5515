/*
 * Checks how paths are split, classified and entered, with both ASCII and Cyrillic names. The
 * split test compares strings from a table, while the other works on a real folder and file in a
 * temporary directory, using relative paths throughout.
 */
#include "platform/Exception.h"
#include "platform/Folders.h"
#include "platform/WorkingFolder.h"
#include "tests/support/IndexFixture.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

struct Split {
    const char* path;
    const char* folder;
    const char* name;
};

// A file's folder keeps its separator, so that a root stays a root rather
// than becoming "" (or, on Windows, a drive's current folder).
TEST(FoldersTest, SplitPathKeepsTheFoldersSeparator)
{
    // The backslash parts a path only on Windows: there "data\sub/Anim.idx" splits at its last
    // separator of either kind, while elsewhere "data\Anim.idx" is one name in folder ".". A path
    // that ends in a separator, "data/", has an empty name.
    const Split rows[] = {
        {"Anim.idx", ".", "Anim.idx"},
        {"data/Anim.idx", "data/", "Anim.idx"},
        {"/Anim.idx", "/", "Anim.idx"},
        {"/мои данные/ANIM.IDX", "/мои данные/", "ANIM.IDX"},
        {"data/", "data/", ""},
#ifdef _WIN32
        {"C:\\Anim.idx", "C:\\", "Anim.idx"},
        {"C:Anim.idx", "C:", "Anim.idx"},
        {"\\\\server\\share\\Anim.idx", "\\\\server\\share\\", "Anim.idx"},
        {"data\\sub/Anim.idx", "data\\sub/", "Anim.idx"},
#else
        {"data\\Anim.idx", ".", "data\\Anim.idx"},
#endif
    };
    for (const Split& row : rows) {
        const PathParts parts = SplitPath(row.path);
        EXPECT_EQ(parts.folder, row.folder) << row.path;
        EXPECT_EQ(parts.name, row.name) << row.path;
    }
}

TEST(FoldersTest, KindOfPathAndWorkingFolder)
{
    // Must come first, since the paths below are relative to it. Its end also takes the process
    // back out of the folder entered last.
    WorkingFolder scratch;
    // Made through char8_t, which names the folder alike on every system.
    const std::filesystem::path folder(u8"мои данные");
    std::filesystem::create_directory(folder);
    WriteFile(folder / "Anim.idx", EmptyIndex(1));
    EXPECT_EQ(KindOfPath("мои данные"), PathKind::Folder);
    EXPECT_EQ(KindOfPath("мои данные/Anim.idx"), PathKind::File);
    EXPECT_EQ(KindOfPath("nowhere"), PathKind::Missing);
    EXPECT_EQ(KindOfPath(""), PathKind::Missing);

    // A missing folder, a file and an empty path are each refused, with the path as given in the
    // message. A refused call must not move the process either, or the relative name entered after
    // the loop would not be found.
    for (const char* wrong : {"nowhere", "мои данные/Anim.idx", ""}) {
        try {
            SetWorkingFolder(wrong);
            ADD_FAILURE() << "entered " << wrong;
        } catch (const EFolderError& error) {
            EXPECT_EQ(error.Message(), std::string("Cannot open folder ") + wrong);
        }
    }
    SetWorkingFolder("мои данные");
    // The bare name is found only if the process's own working folder moved, as the file lies one
    // level below the temporary one.
    EXPECT_EQ(ReadFile("Anim.idx"), EmptyIndex(1));
}

} // namespace
