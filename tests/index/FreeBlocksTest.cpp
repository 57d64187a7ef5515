#include "index/BlockLayout.h"
#include "index/FreeBlocks.h"
#include "tests/support/IndexFixture.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

// 600 blocks (numbers 200 to 799), long enough that a scan reads it in
// several pieces; every block whose number is not a multiple of 3 has one
// used entry, at a place that moves from block to block.
class FreeBlocksTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Bytes file = EmptyIndex(Blocks);
        for (std::int32_t number = 200; number < 200 + Blocks; ++number) {
            if (number % 3 != 0)
                SetFirstField(file, number, number % BlockEntries, 0);
        }
        WriteFile("Anim.idx", file);
    }

    static std::vector<std::int32_t> Expected(std::int32_t from, std::size_t count)
    {
        std::vector<std::int32_t> free;
        for (std::int32_t number = std::max(from, 200); number < 200 + Blocks && free.size() < count; ++number) {
            if (number % 3 == 0)
                free.push_back(number);
        }
        return free;
    }

    static constexpr int Blocks = 600;
    WorkingFolder folder;
};

TEST_F(FreeBlocksTest, ListsEmptyBlocksInOrderAcrossTheWholeFile)
{
    const struct {
        std::int32_t from;
        std::int64_t count;
    } rows[] = {
        {200, 10}, {200, 1000}, {450, 100}, {455, 3}, {798, 10}, {799, 10}, {201, 0},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(FreeBlocks(row.from, row.count)->starts, Expected(row.from, static_cast<std::size_t>(row.count)))
            << "from " << row.from << ", count " << row.count;
    }
    EXPECT_TRUE(OtherProcessCanLock("Anim.idx")) << "the scan left the file held";
}

TEST_F(FreeBlocksTest, RefusesANumberOutsideTheFileAsMapDoes)
{
    MessageRecorder recorder;
    for (const std::int32_t from : {-5, 199, 800}) {
        EXPECT_FALSE(FreeBlocks(from, 10)) << from;
        EXPECT_EQ(recorder.texts.back(),
                  "Номер " + std::to_string(from) + " вне файла! Допустимы номера от 200 до 799.");
    }
}

TEST_F(FreeBlocksTest, FindsRunsOfEmptyBlocksThatDoNotOverlap)
{
    // Every third block empty here: runs of one only. Blocks 700 to 749
    // are emptied, a run of 50 (699 and 750 are empty too).
    Bytes file = EmptyIndex(Blocks);
    for (std::int32_t number = 200; number < 200 + Blocks; ++number) {
        if (number % 3 != 0 && (number < 700 || number > 749))
            SetFirstField(file, number, number % BlockEntries, 0);
    }
    WriteFile("Anim.idx", file);
    const struct {
        std::int32_t run;
        std::int64_t count;
        std::vector<std::int32_t> starts;
    } rows[] = {
        {2, 3, {699, 701, 703}},
        {20, 5, {699, 719}},
        {52, 1, {699}},
        {53, 1, {}},
        {1, 3, {201, 204, 207}},
    };
    for (const auto& row : rows)
        EXPECT_EQ(FreeBlocks(200, row.count, row.run)->starts, row.starts) << "run " << row.run;
    // None long enough: the longest there is, and where it starts.
    const std::optional<FreeFound> none = FreeBlocks(200, 1, 53);
    EXPECT_EQ(none->longest, 52);
    EXPECT_EQ(none->longestStart, 699);
    EXPECT_EQ(none->last, 799);
}

} // namespace

namespace {

std::string Said(const FreeRun& run)
{
    return std::to_string(run.start) + "+" + std::to_string(run.length);
}

// The runs of empty blocks from a number on, and the longest of the whole
// file, over 300 blocks (200 to 499) read in several pieces: empty 200,
// 202-204, 207-214, 216-299 (84), 400-483 (84 again) and 485-499.
TEST(FreeRunsTest, ListsTheRunsFromANumberAndTheLongestOfTheFile)
{
    WorkingFolder folder;
    Bytes file = EmptyIndex(300);
    std::vector<std::int32_t> used = {201, 205, 206, 215, 484};
    for (std::int32_t number = 300; number < 400; ++number)
        used.push_back(number);
    for (const std::int32_t number : used)
        SetFirstField(file, number, number % BlockEntries, 0);
    WriteFile("Anim.idx", file);

    const struct {
        std::optional<std::int32_t> from;
        std::size_t most;
        std::int32_t listedFrom;
        std::vector<std::string> runs;
        std::int64_t more;
    } rows[] = {
        {std::nullopt, 10, 200, {"200+1", "202+3", "207+8", "216+84", "400+84", "485+15"}, 0},
        {std::nullopt, 2, 200, {"200+1", "202+3"}, 4},
        {210, 10, 210, {"210+5", "216+84", "400+84", "485+15"}, 0},
        // Just past a run: that run is behind.
        {205, 1, 205, {"207+8"}, 3},
        {499, 10, 499, {"499+1"}, 0},
        {350, 10, 350, {"400+84", "485+15"}, 0},
        // Outside the file: from its first block.
        {500, 1, 200, {"200+1"}, 5},
        {199, 1, 200, {"200+1"}, 5},
    };
    for (const auto& row : rows) {
        const FreeRunsFound found = FreeRuns(row.from, row.most);
        std::vector<std::string> runs;
        for (const FreeRun& run : found.runs)
            runs.push_back(Said(run));
        const std::string from = row.from ? std::to_string(*row.from) : "none";
        EXPECT_EQ(found.from, row.listedFrom) << from;
        EXPECT_EQ(runs, row.runs) << from;
        EXPECT_EQ(found.more, row.more) << from;
        // Of two runs alike, the first.
        EXPECT_EQ(Said(found.longest), "216+84") << from;
    }
    EXPECT_TRUE(OtherProcessCanLock("Anim.idx")) << "the scan left the file held";

    for (std::int32_t number = 200; number < 500; ++number)
        SetFirstField(file, number, 0, 0);
    WriteFile("Anim.idx", file);
    const FreeRunsFound full = FreeRuns(std::nullopt, 10);
    EXPECT_TRUE(full.runs.empty());
    EXPECT_EQ(full.longest.length, 0);
}

} // namespace
