// Names a file is given and taken by, where other programs may hold the
// file (Windows): a removal's name aside is its own and what a crash leaves
// so is swept; a replace waits a few seconds for another holder of the file
// it replaces.

#include "platform/Files.h"
#include "tests/support/IndexFixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#ifdef _WIN32
#include <windows.h>
// Ours, not the system's of that name.
#undef ReplaceFile

#include <thread>
#endif

namespace fs = std::filesystem;

namespace {

TEST(FilesTest, WhatRemovalsLeftAsideIsSweptAndNothingElse)
{
    const WorkingFolder folder;
    for (const char* name : {"Anim.idx-history.1234-5678-1.removed", "Anim.idx-history-trimmed.1234-5678-2.removed",
                             "Anim.idx-history", "Other.removed"})
        WriteFile(name, Bytes{1, 2, 3});
    SweepRemovedBeside("Anim.idx-history");
    EXPECT_TRUE(fs::exists("Anim.idx-history"));
    EXPECT_TRUE(fs::exists("Other.removed"));
#ifdef _WIN32
    EXPECT_FALSE(fs::exists("Anim.idx-history.1234-5678-1.removed"));
    EXPECT_FALSE(fs::exists("Anim.idx-history-trimmed.1234-5678-2.removed"));
#else
    // A removal here frees its name at once, and leaves nothing aside.
    EXPECT_TRUE(fs::exists("Anim.idx-history.1234-5678-1.removed"));
#endif
}

TEST(FilesTest, RemovalsOneAfterAnotherOfOneNameEachGo)
{
    const WorkingFolder folder;
    for (int i = 0; i < 20; ++i) {
        WriteFile("Anim.idx-journal", Bytes{static_cast<unsigned char>(i)});
        RemoveFile("Anim.idx-journal");
    }
    EXPECT_TRUE(fs::is_empty(fs::current_path())) << "a removal left a file behind";
}

#ifdef _WIN32
TEST(FilesTest, AReplaceWaitsForAnotherHolderOfTheFileItReplaces)
{
    const WorkingFolder folder;
    WriteFile("Anim.idx-history", Bytes{1});
    WriteFile("Anim.idx-history-trimmed", Bytes{2});
    // Held as an antivirus holds a file it scans: not sharing its removal.
    const HANDLE held = CreateFileW(L"Anim.idx-history", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    if (MoveFileExW(L"Anim.idx-history-trimmed", L"Anim.idx-history", MOVEFILE_REPLACE_EXISTING)) {
        CloseHandle(held);
        GTEST_SKIP() << "this system replaces a file that another holds";
    }
    std::thread letGo([held] {
        Sleep(500);
        CloseHandle(held);
    });
    EXPECT_NO_THROW(ReplaceFile("Anim.idx-history-trimmed", "Anim.idx-history"));
    letGo.join();
    EXPECT_EQ(ReadFile("Anim.idx-history"), Bytes{2});
    EXPECT_FALSE(fs::exists("Anim.idx-history-trimmed"));
}
#endif

} // namespace
