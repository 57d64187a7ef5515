#include "index/BlockLayout.h"
#include "index/FreeBlocks.h"
#include "tests/support/IndexFixture.h"

#include <gtest/gtest.h>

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
