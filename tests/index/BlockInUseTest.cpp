#include "index/BlockInUse.h"
#include "index/BlockLayout.h"
#include "index/IndexState.h"
#include "tests/support/IndexFixture.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Block 201 of a three-block file, with one entry's first field changed
// (or none): the neighbours 200 and 202 are in use throughout, so a test
// that strays outside its block shows.
struct Occupancy {
    const char* name;
    int entry; // -1: no entry changed
    std::int32_t firstField;
    bool inUse;
};

// Names the row in test output instead of dumping its bytes.
void PrintTo(const Occupancy& row, std::ostream* out)
{
    *out << row.name;
}

class BlockInUseTest : public ::testing::TestWithParam<Occupancy> {
protected:
    WorkingFolder folder;
};

TEST_P(BlockInUseTest, LooksAtTheFirstFieldOfEveryEntry)
{
    const Occupancy& row = GetParam();
    Bytes file = EmptyIndex(3);
    for (int entry = 0; entry < BlockEntries; ++entry) {
        SetFirstField(file, 200, entry, 0);
        SetFirstField(file, 202, entry, 0);
    }
    if (row.entry >= 0)
        SetFirstField(file, 201, row.entry, row.firstField);
    WriteFile("Anim.idx", file);

    IndexFile = std::make_unique<TFileStream>("Anim.idx");
    EXPECT_EQ(BlockInUse(201), row.inUse);
    EXPECT_EQ(BlockBytesInUse(file.data() + BlockOffset(201)), row.inUse) << "the test of a block held in memory";
    EXPECT_EQ(IndexFile->Position(), BlockOffset(202)) << "not every entry was read";
    EXPECT_EQ(EntryBuffer, nullptr) << "the entry buffer outlived the test";
    IndexFile.reset();
    EXPECT_EQ(ReadFile("Anim.idx"), file);
}

const Occupancy Occupancies[] = {
    {"AllEmpty", -1, EmptyMark, false},
    {"FirstEntryZero", 0, 0, true},
    {"LastEntryZero", 174, 0, true},
    {"MiddleEntryMinusTwo", 87, -2, true},
    {"LastEntryLargest", 174, 0x7FFFFFFF, true},
    {"FirstEntrySmallest", 0, -2147483647 - 1, true},
};

INSTANTIATE_TEST_SUITE_P(Blocks, BlockInUseTest, ::testing::ValuesIn(Occupancies),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(BlockBytesInUseTest, SeesAnyByteOfAnyFirstFieldAndNothingElse)
{
    // The test held in memory takes the first fields several at a time:
    // every entry, and every byte of its first field, must still count, and
    // no other byte. Bytes 4 to 11 of each entry are zeros here.
    Bytes block(BlockSize, 0);
    for (int entry = 0; entry < BlockEntries; ++entry)
        std::fill_n(block.begin() + entry * EntrySize, 4, 0xFF);
    ASSERT_FALSE(BlockBytesInUse(block.data()));
    for (int entry = 0; entry < BlockEntries; ++entry) {
        for (int byte = 0; byte < 4; ++byte) {
            Bytes used = block;
            used[static_cast<std::size_t>(entry * EntrySize + byte)] = 0xFE;
            EXPECT_TRUE(BlockBytesInUse(used.data())) << "entry " << entry << ", byte " << byte;
        }
    }
}

TEST(BlockInUseAddressTest, NumbersTwoHundredAndFourHundredAreWhereTheyBelong)
{
    WorkingFolder folder;
    Bytes file = EmptyIndex(202);
    SetFirstField(file, 200, 0, 5);
    SetFirstField(file, 400, 174, 5);
    ASSERT_EQ(file[0], 5);
    ASSERT_EQ(file[420000 + 174 * 12], 5);
    WriteFile("Anim.idx", file);

    IndexFile = std::make_unique<TFileStream>("Anim.idx");
    EXPECT_TRUE(BlockInUse(200));
    EXPECT_FALSE(BlockInUse(201));
    EXPECT_FALSE(BlockInUse(399));
    EXPECT_TRUE(BlockInUse(400));
    EXPECT_FALSE(BlockInUse(401));
    IndexFile.reset();
}

} // namespace
