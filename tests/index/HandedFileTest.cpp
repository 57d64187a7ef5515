// A window handed one file works on that file by its own name: not on
// another whose name differs in letter case alone, not through a listing of
// its folder, and its errors and journal name it.

#include "index/CopyBlock.h"
#include "index/OpenIndexFile.h"
#include "platform/Exception.h"
#include "tests/support/IndexFixture.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>

using sysfile::InjectedFault;
using sysfile::SystemCall;

namespace {

// Blocks 200 to 204, 201 in use.
Bytes FixtureIndex()
{
    Bytes file = EmptyIndex(5);
    SetFirstField(file, 201, 0, 9);
    return file;
}

class HandedFileTest : public ::testing::Test {
protected:
    ~HandedFileTest() override { WorkOnHandedFile(std::nullopt); }

    // Copies 201 onto 203 in the handed file; the error, if any.
    std::string Copy()
    {
        try {
            CopyBlock("201", "203");
        } catch (const Exception& error) {
            return error.Message();
        }
        return "";
    }

    WorkingFolder folder;
    MessageRecorder recorder;
};

#ifndef _WIN32
// Where names keep their letter case.
TEST_F(HandedFileTest, TheFileHandedIsTheOneCopiedIntoWhateverLiesBesideIt)
{
    for (const auto& [handed, other] : {std::pair{"anim.IDX", "Anim.idx"}, std::pair{"ANIM.IDX", "anim.idx"}}) {
        WriteFile(handed, FixtureIndex());
        WriteFile(other, FixtureIndex());
        WorkOnHandedFile(HandedFile{handed, std::string("/data/") + handed});
        EXPECT_EQ(Copy(), "") << handed;
        EXPECT_EQ(ReadFile(handed), WithBlockCopied(FixtureIndex(), 201, 203)) << handed;
        EXPECT_EQ(ReadFile(other), FixtureIndex()) << other << " changed, not the " << handed << " handed";
        std::filesystem::remove(handed);
        std::filesystem::remove(other);
    }
}

TEST_F(HandedFileTest, AHandedFileThatIsGoneIsNotTakenForAnotherOfItsNameInOtherLetters)
{
    // anim.IDX was handed, then removed; Anim.idx beside it is another file.
    WriteFile("Anim.idx", FixtureIndex());
    WorkOnHandedFile(HandedFile{"anim.IDX", "/data/anim.IDX"});
    EXPECT_EQ(Copy(), "Cannot open file /data/anim.IDX");
    EXPECT_EQ(ReadFile("Anim.idx"), FixtureIndex());
}

TEST_F(HandedFileTest, AFolderThatCannotBeListedDoesNotMatter)
{
    WriteFile("anim.IDX", FixtureIndex());
    const FaultHookScope unlistable(
        [](SystemCall call) { return call == SystemCall::ReadDirectory ? InjectedFault{EACCES, 0} : InjectedFault{}; });
    EXPECT_EQ(Copy(), "Cannot open file Anim.idx") << "the default look-up needs the listing";
    WorkOnHandedFile(HandedFile{"anim.IDX", "/data/anim.IDX"});
    EXPECT_EQ(Copy(), "");
    EXPECT_EQ(ReadFile("anim.IDX"), WithBlockCopied(FixtureIndex(), 201, 203));
}
#endif

#ifdef __linux__
// Anim.idx, a link, is pointed elsewhere while the copy runs: the history
// goes beside the file the copy opened, which the system names from the
// open file itself.
TEST_F(HandedFileTest, TheHistoryLiesBesideTheFileOpenedThoughItsLinkIsMovedMeanwhile)
{
    for (const char* folder : {"a", "b"}) {
        std::filesystem::create_directory(folder);
        WriteFile(std::string(folder) + "/Anim.idx", FixtureIndex());
    }
    std::filesystem::create_symlink("a/Anim.idx", "Anim.idx");
    {
        const FaultHookScope move([](SystemCall call) {
            if (call == SystemCall::Resolve && std::filesystem::read_symlink("Anim.idx") == "a/Anim.idx") {
                std::filesystem::remove("Anim.idx");
                std::filesystem::create_symlink("b/Anim.idx", "Anim.idx");
            }
            return InjectedFault{};
        });
        EXPECT_EQ(Copy(), "");
    }
    EXPECT_EQ(ReadFile("a/Anim.idx"), WithBlockCopied(FixtureIndex(), 201, 203));
    EXPECT_TRUE(std::filesystem::exists("a/Anim.idx-history"));
    EXPECT_FALSE(std::filesystem::exists("b/Anim.idx-history"));
}
#endif

TEST_F(HandedFileTest, ErrorsAndTheHistoryNameTheFileHanded)
{
    WorkOnHandedFile(HandedFile{"anim.IDX", "/data/anim.IDX"});
    EXPECT_EQ(Copy(), "Cannot open file /data/anim.IDX");

    WriteFile("anim.IDX", FixtureIndex());
    bool journaled = false;
    {
        const FaultHookScope watch([&](SystemCall call, const sysfile::CallDetails& details) {
            journaled = journaled || (call == SystemCall::Create && details.file == "anim.IDX-history");
            return InjectedFault{};
        });
        EXPECT_EQ(Copy(), "");
    }
    EXPECT_TRUE(journaled) << "the history is not named after the file handed";
}

} // namespace
