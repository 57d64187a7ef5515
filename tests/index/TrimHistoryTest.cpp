// A history past its limit is trimmed through a new file beside it. A trim
// that cannot be made leaves the history as it was and no new file behind,
// costs no reading of the history where no file can be made, and is told
// when asked; a newest record that alone passes the bound is not rewritten;
// a history whose records do not read to its end is not trimmed; a trim
// whose folder flush fails leaves a sign, and the next open flushes the
// folder.

#include "index/BlockLayout.h"
#include "index/CopyBlock.h"
#include "index/OpenIndexFile.h"
#include "index/history/History.h"
#include "platform/FileStream.h"
#include "tests/support/IndexFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

using sysfile::CallDetails;
using sysfile::InjectedFault;
using sysfile::SystemCall;

namespace fs = std::filesystem;

namespace {

const std::string History = "Anim.idx-history";
const std::string Trimmed = "Anim.idx-history-trimmed";

class TrimHistoryTest : public ::testing::Test {
protected:
    // Eight copies, one record each.
    void SetUp() override
    {
        Bytes file = EmptyIndex(40);
        for (int i = 0; i < 8; ++i)
            SetFirstField(file, 201 + i, i, 1000 + i);
        WriteFile("Anim.idx", file);
        MessageRecorder quiet;
        for (int i = 0; i < 8; ++i)
            CopyBlock(std::to_string(201 + i), std::to_string(230 + i));
        history = ReadFile(History);
        record = static_cast<std::int64_t>(history.size()) / 8;
    }

    // Trims to the three newest records, telling; the calls made.
    std::vector<std::pair<SystemCall, std::string>> Trim(SystemCall failing = SystemCall::Open, int error = 0,
                                                         std::int64_t trimmedSize = 0)
    {
        std::vector<std::pair<SystemCall, std::string>> calls;
        FaultHookScope hook([&](SystemCall call, const CallDetails& details) {
            calls.emplace_back(call, fs::path(details.file).filename().string());
            if (error != 0 && call == failing && (call == SystemCall::FolderSync || details.file.ends_with("-trimmed")))
                return InjectedFault{error, 0};
            return InjectedFault{};
        });
        TrimHistory(History, static_cast<std::int64_t>(history.size()) - 1,
                    trimmedSize != 0 ? trimmedSize : 3 * record, true);
        return calls;
    }

    static std::size_t Count(const std::vector<std::pair<SystemCall, std::string>>& calls, SystemCall call,
                             const std::string& file)
    {
        return static_cast<std::size_t>(std::count(calls.begin(), calls.end(), std::pair{call, file}));
    }

    WorkingFolder folder;
    MessageRecorder told;
    Bytes history;
    std::int64_t record = 0;
};

TEST_F(TrimHistoryTest, KeepsTheNewestRecordsThatFit)
{
    Trim();
    EXPECT_EQ(ReadFile(History), Bytes(history.end() - 3 * record, history.end()));
    EXPECT_FALSE(fs::exists(Trimmed));
    EXPECT_TRUE(told.texts.empty());
}

TEST_F(TrimHistoryTest, ThatFailsLeavesTheHistoryAndNoNewFileAndIsTold)
{
    for (const SystemCall call : {SystemCall::Write, SystemCall::Sync, SystemCall::Create}) {
        told.texts.clear();
        const auto calls = Trim(call, ENOSPC);
        EXPECT_EQ(ReadFile(History), history);
        EXPECT_FALSE(fs::exists(Trimmed)) << "a half-written history takes room";
        ASSERT_EQ(told.texts.size(), 1u);
        EXPECT_NE(told.texts[0].find("Anim.idx-history has grown past 64 MiB and cannot be trimmed"), std::string::npos)
            << told.texts[0];
        if (call == SystemCall::Create) {
            EXPECT_EQ(Count(calls, SystemCall::Read, History), 0u) << "the history is read for a trim that cannot be";
        }
    }
    TrimHistory(History, static_cast<std::int64_t>(history.size()) - 1, 3 * record, false);
    EXPECT_EQ(ReadFile(History).size(), static_cast<std::size_t>(3 * record)) << "the next trim did not take place";
}

// What a failed trim advises follows what failed; each time the change was
// made, and the history stays as it was.
TEST_F(TrimHistoryTest, ThatFailsAdvisesAsItsCauseAsks)
{
    const std::string grown = "Anim.idx-history has grown past 64 MiB and cannot be trimmed";
    const std::string room = "; the change was made. Make room on its disk and let new files be made in its folder, "
                             "and a later change trims it.";
    const struct {
        const char* cause;
        SystemCall call;
        std::string file;
        int error;
        std::string told;
    } rows[] = {
        {"the history's open", SystemCall::Open, History, EACCES,
         grown + ": it cannot be opened (there is no permission to read and write it); the change was made, and a "
                 "later change trims it once it can be."},
        {"a read of the history", SystemCall::Read, History, EIO,
         grown + " (Stream read error): it could not be read back, as happens on a failing disk; the change was "
                 "made. Check its disk, and a later change trims it."},
        {"the new file's making", SystemCall::Create, Trimmed, EACCES,
         grown + " (Cannot create file Anim.idx-history-trimmed)" + room},
        {"a write of the new file", SystemCall::Write, Trimmed, ENOSPC, grown + " (Stream write error)" + room},
    };
    for (const auto& row : rows) {
        told.texts.clear();
        {
            FaultHookScope hook([&](SystemCall call, const CallDetails& details) {
                return call == row.call && fs::path(details.file).filename() == row.file ? InjectedFault{row.error, 0}
                                                                                          : InjectedFault{};
            });
            TrimHistory(History, static_cast<std::int64_t>(history.size()) - 1, 3 * record, true);
        }
        EXPECT_EQ(told.texts, std::vector<std::string>{row.told}) << row.cause;
        EXPECT_EQ(ReadFile(History), history) << row.cause;
        EXPECT_FALSE(fs::exists(Trimmed)) << row.cause;
    }
}

// A link at the new file's name, which an archive may bring, is taken away
// as a file left there is: what it leads to is never written.
TEST_F(TrimHistoryTest, WritesNothingThroughALinkAtItsNewFilesName)
{
    const Bytes outside{1, 2, 3};
    WriteFile("outside", outside);
    for (const char* leadsTo : {"outside", "gone"}) {
        WriteFile(History, history);
        if (!MakeSymlink(leadsTo, Trimmed))
            GTEST_SKIP() << NoSymlinkHere;
        Trim();
        EXPECT_EQ(ReadFile(History), Bytes(history.end() - 3 * record, history.end())) << leadsTo;
        EXPECT_EQ(ReadFile("outside"), outside) << leadsTo;
        EXPECT_FALSE(fs::exists("gone")) << leadsTo;
        EXPECT_FALSE(fs::exists(fs::symlink_status(Trimmed))) << leadsTo;
    }
}

TEST_F(TrimHistoryTest, LeavesAHistoryOfOneRecordPastTheBoundWhereItIs)
{
    history.resize(static_cast<std::size_t>(record));
    WriteFile(History, history);
    const auto calls = Trim(SystemCall::Open, 0, record - 8);
    EXPECT_EQ(ReadFile(History), history);
    EXPECT_EQ(Count(calls, SystemCall::Write, "Anim.idx-history-trimmed"), 0u) << "the record was rewritten onto itself";
    EXPECT_EQ(Count(calls, SystemCall::Rename, "Anim.idx-history-trimmed"), 0u);
    EXPECT_FALSE(fs::exists(Trimmed));
}

TEST_F(TrimHistoryTest, LeavesAHistoryWhoseEndDoesNotReadAsItIs)
{
    // A record cut off after the newest: only the next holder of the file
    // cuts it, and a trim from the records before it would drop it unseen.
    Bytes torn = history;
    torn.insert(torn.end(), history.begin(), history.begin() + record / 2 / 8 * 8);
    WriteFile(History, torn);
    Trim();
    EXPECT_EQ(ReadFile(History), torn);
}

TEST_F(TrimHistoryTest, WhoseFolderFlushFailsLeavesASignThatTheNextOpenFlushesTheFolder)
{
    Trim(SystemCall::FolderSync, EIO);
    EXPECT_EQ(ReadFile(History).size(), static_cast<std::size_t>(3 * record));
    EXPECT_TRUE(fs::exists(Trimmed));
    EXPECT_EQ(told.texts, std::vector<std::string>{
                              "Anim.idx-history was trimmed, but its folder could not be flushed: a power cut may bring "
                              "back the history as it was before, which holds every change; the next command flushes the "
                              "folder again."});
    int folderFlushes = 0;
    {
        FaultHookScope hook([&](SystemCall call) {
            folderFlushes += call == SystemCall::FolderSync ? 1 : 0;
            return InjectedFault{};
        });
        OpenIndexFile();
    }
    EXPECT_FALSE(fs::exists(Trimmed));
    EXPECT_EQ(folderFlushes, 1) << "the history's name was not flushed by the next open";
}

TEST_F(TrimHistoryTest, ItsNewFileLeftByACrashIsNoHindrance)
{
    WriteFile(Trimmed, Bytes(history.begin(), history.begin() + record));
    Trim();
    EXPECT_EQ(ReadFile(History), Bytes(history.end() - 3 * record, history.end()));
    EXPECT_FALSE(fs::exists(Trimmed));
}

TEST_F(TrimHistoryTest, LeftByACrashGoesAtTheNextOpen)
{
    WriteFile(Trimmed, Bytes(history.begin(), history.begin() + record));
    OpenIndexFile();
    EXPECT_FALSE(fs::exists(Trimmed));
    EXPECT_EQ(ReadFile(History), history);
}

} // namespace
