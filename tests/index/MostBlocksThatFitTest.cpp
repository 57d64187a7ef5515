#include "index/CopyRange.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

TEST(MostBlocksThatFitTest, AsManyAsTheFileHoldsFromTheGreaterNumberOn)
{
    constexpr std::int32_t top = std::numeric_limits<std::int32_t>::max();
    const struct {
        std::int64_t fileSize;
        std::int32_t source;
        std::int32_t target;
        std::int32_t most;
    } rows[] = {
        // Ten blocks, 200 to 209.
        {BlockOffset(210), 200, 205, 5},
        {BlockOffset(210), 205, 200, 5},
        {BlockOffset(210), 200, 200, 10},
        {BlockOffset(210), 209, 200, 1},
        // A part of a block at the end is no block.
        {BlockOffset(210) + BlockSize - 1, 200, 205, 5},
        {BlockOffset(210) + BlockSize, 200, 205, 6},
        // A number outside the file: none.
        {BlockOffset(210), 210, 200, 0},
        {BlockOffset(210), 200, 210, 0},
        {BlockOffset(210), 199, 205, 0},
        {BlockOffset(210), 205, -5, 0},
        {BlockOffset(210), std::numeric_limits<std::int32_t>::min(), 205, 0},
        {0, 200, 200, 0},
        // No more than one copy takes, however large the file.
        {BlockOffset(200 + MostRangeBlocks + 5), 200, 203, MostRangeBlocks},
        {BlockOffset(200 + MostRangeBlocks + 5), 200, 206, MostRangeBlocks - 1},
        // Past 4 TiB: to the highest number that can be typed.
        {BlockOffset(top) + 20 * BlockSize, top - 4, top - 2, 3},
        {BlockOffset(top) + 20 * BlockSize, top, top, 1},
    };
    for (const auto& row : rows)
        EXPECT_EQ(MostBlocksThatFit(row.source, row.target, row.fileSize), row.most)
            << row.source << " onto " << row.target << " in " << row.fileSize;
}

} // namespace
