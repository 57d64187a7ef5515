// A plan's checks read the file ahead of the blocks they ask for: bytes
// that cannot be read past those blocks are no error, bytes that cannot be
// read among them are.

#include "index/BlockLayout.h"
#include "index/CopyPlan.h"
#include "platform/Exception.h"
#include "platform/FaultInjection.h"
#include "tests/support/IndexFixture.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

using sysfile::CallDetails;
using sysfile::InjectedFault;
using sysfile::SystemCall;

namespace {

// Blocks 200 to 219, 201 to 203 in use.
Bytes FixtureIndex()
{
    Bytes file = EmptyIndex(20);
    for (const std::int32_t number : {201, 202, 203})
        SetFirstField(file, number, 4, number);
    return file;
}

const std::vector<PlannedCopy> Plan = {{201, 210, std::nullopt}, {202, 212, std::nullopt}, {203, 214, std::nullopt}};

TEST(CopyPlanTest, ABadBlockIsAnErrorOnlyWhenTheChecksNeedIt)
{
    const struct {
        std::int32_t bad;   // the block whose bytes cannot be read
        bool made;
    } rows[] = {
        {219, true},   // read ahead of the new blocks, needed by none
        {212, false},  // a new block
    };
    for (const auto& row : rows) {
        WorkingFolder folder;
        WriteFile("Anim.idx", FixtureIndex());
        std::string error;
        bool made = false;
        {
            FaultHookScope hook([&](SystemCall call, const CallDetails& details) {
                const bool covers = details.offset < BlockOffset(row.bad) + BlockSize &&
                                    BlockOffset(row.bad) < details.offset + static_cast<std::int64_t>(details.count);
                return call == SystemCall::Read && details.file == "Anim.idx" && covers ? InjectedFault{EIO, 0}
                                                                                       : InjectedFault{};
            });
            try {
                made = !ApplyPlan(Plan, false);
            } catch (const Exception& raised) {
                error = raised.Message();
            }
        }
        Bytes expected = FixtureIndex();
        if (row.made) {
            for (const PlannedCopy& copy : Plan)
                expected = WithBlockCopied(expected, copy.source, copy.target);
        }
        EXPECT_EQ(made, row.made) << "block " << row.bad;
        EXPECT_EQ(error, row.made ? "" : "Stream read error") << "block " << row.bad;
        EXPECT_EQ(ReadFile("Anim.idx"), expected) << "block " << row.bad;
        EXPECT_FALSE(std::filesystem::exists("Anim.idx-journal")) << "block " << row.bad;
    }
}

} // namespace
