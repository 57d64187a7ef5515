/*
 * Pins the arithmetic between block numbers and file bytes, with 2100-byte blocks counted from
 * 200, using only literal sizes and small arrays, so no index file is needed.
 */
#include "index/BlockLayout.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

TEST(BlockLayoutTest, NumbersMapToTheirByteOffsets)
{
    EXPECT_EQ(BlockOffset(200), 0);
    EXPECT_EQ(BlockOffset(201), 2100);
    // (400 - 200) * 2100 = 420000; a number below 200 gives a negative offset, not an error, so
    // the offset alone does not show that a block exists.
    EXPECT_EQ(BlockOffset(400), 420000);
    EXPECT_EQ(BlockOffset(199), -2100);
    // No wrap-around at the ends of the 32-bit range.
    EXPECT_EQ(BlockOffset(std::numeric_limits<std::int32_t>::max()), 2100 * std::int64_t{2147483647} - 420000);
    EXPECT_EQ(BlockOffset(std::numeric_limits<std::int32_t>::min()), -2100 * std::int64_t{2147483648} - 420000);
}

TEST(BlockLayoutTest, ANumberIsInTheFileOnlyWhenItsWholeBlockIs)
{
    // Sizes come in pairs one byte apart: block 201 starts at 2100 and ends at 4200, so 4199 bytes
    // refuse it.
    const struct {
        std::int64_t fileSize;
        std::int32_t number;
        bool inFile;
    } rows[] = {
        {2100, 200, true},     {2100, 199, false},    {2100, 201, false},
        {2099, 200, false},    {4199, 201, false},    {4200, 201, true},
        {422100, 400, true},   {422099, 400, false},  {422100, std::numeric_limits<std::int32_t>::min(), false},
        {422100, std::numeric_limits<std::int32_t>::max(), false},
    };
    for (const auto& row : rows)
        EXPECT_EQ(NumberInFile(row.number, row.fileSize), row.inFile) << row.number << " in " << row.fileSize;
}

TEST(BlockLayoutTest, LastNumberIsTheHighestWholeBlock)
{
    // With no whole block the result falls below FirstNumber, which marks an empty range.
    EXPECT_LT(LastNumber(0), FirstNumber);
    EXPECT_LT(LastNumber(2099), FirstNumber);
    EXPECT_EQ(LastNumber(2100), 200);
    EXPECT_EQ(LastNumber(4199), 200);
    EXPECT_EQ(LastNumber(422100), 400);
}

TEST(BlockLayoutTest, FirstFieldIsSignedLittleEndian)
{
    const unsigned char empty[4] = {0xFF, 0xFF, 0xFF, 0xFF};
    const unsigned char minusTwo[4] = {0xFE, 0xFF, 0xFF, 0xFF};
    const unsigned char largest[4] = {0xFF, 0xFF, 0xFF, 0x7F};
    // Low byte first: 0x01 + 0x02 * 256 = 0x0201; the opposite order would give 0x01020000.
    const unsigned char small[4] = {0x01, 0x02, 0x00, 0x00};
    EXPECT_EQ(FirstField(empty), EmptyMark);
    EXPECT_EQ(FirstField(minusTwo), -2);
    EXPECT_EQ(FirstField(largest), 0x7FFFFFFF);
    EXPECT_EQ(FirstField(small), 0x0201);
}

} // namespace
