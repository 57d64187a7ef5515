// The packed digests of a record: new blocks alike cost one item, blocks
// that differ one word each, and bytes that pack another count are refused.

#include "index/history/RecordFormat.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace {

struct Packing {
    const char* name;
    std::vector<std::uint32_t> digests;
    std::size_t bytes;  // packed and padded
};

void PrintTo(const Packing& row, std::ostream* out)
{
    *out << row.name;
}

std::vector<std::uint32_t> Repeated(std::uint32_t digest, std::size_t count)
{
    return std::vector<std::uint32_t>(count, digest);
}

std::vector<std::uint32_t> Counting(std::size_t count)
{
    std::vector<std::uint32_t> digests(count);
    for (std::size_t i = 0; i < count; ++i)
        digests[i] = static_cast<std::uint32_t>(i * 2654435761u);
    return digests;
}

class RecordFormatTest : public ::testing::TestWithParam<Packing> {};

TEST_P(RecordFormatTest, DigestsPackAndUnpackAsTheyWere)
{
    const Packing& row = GetParam();
    const std::vector<unsigned char> packed = EncodeDigests(row.digests);
    EXPECT_EQ(packed.size(), row.bytes);
    const auto length = static_cast<std::int64_t>(packed.size());
    const auto count = static_cast<std::int64_t>(row.digests.size());
    EXPECT_EQ(DecodeDigests(packed.data(), length, count), row.digests);
    EXPECT_EQ(PackedDigestsLength(packed.data(), length, count), length);
    // Handed out one at a time, as they were.
    std::optional<DigestCursor> cursor = DigestCursor::Over(packed, count);
    ASSERT_TRUE(cursor);
    std::vector<std::uint32_t> handed;
    for (std::int64_t i = 0; i < count; ++i)
        handed.push_back(cursor->Next());
    EXPECT_EQ(handed, row.digests);
    EXPECT_FALSE(DigestCursor::Over(packed, count + 1));
    // Another count, or the bytes cut short, is no packing of these.
    EXPECT_FALSE(DecodeDigests(packed.data(), length, count + 1));
    EXPECT_FALSE(DecodeDigests(packed.data(), length - 8, count));
    if (count > 1) {
        EXPECT_FALSE(DecodeDigests(packed.data(), length, count - 1));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Digests, RecordFormatTest,
    ::testing::Values(Packing{"One", {7}, 8}, Packing{"TwoAlike", {7, 7}, 16}, Packing{"ThreeAlike", {7, 7, 7}, 8},
                      Packing{"AllDifferent", Counting(1000), 4008},
                      Packing{"AMillionAlike", Repeated(0xDEADBEEF, 1000000), 8},
                      Packing{"DifferentThenAlike", {1, 2, 3, 9, 9, 9, 9, 4}, 32},
                      Packing{"AlikeBetweenDifferent", {9, 9, 9, 9, 1, 9, 9, 9}, 24}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RecordFormatBytesTest, AnItemOfNoBlocksIsRefused)
{
    // One item that counts no digest, then one of a digest: not a packing.
    const std::vector<unsigned char> bytes = {0, 0, 0, 0, 1, 0, 0, 0, 7, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_FALSE(DecodeDigests(bytes.data(), 16, 1));
    EXPECT_FALSE(PackedDigestsLength(bytes.data(), 16, 1));
}

// What made a change is kept up to 4,096 bytes, never cut inside a
// character: a record's text stays UTF-8 that `history` can show.
TEST(KeptOriginTest, IsCutAtACharactersStart)
{
    const auto times = [](const std::string& text, std::size_t count) {
        std::string all;
        for (std::size_t i = 0; i < count; ++i)
            all += text;
        return all;
    };
    const struct {
        const char* name;
        std::string origin;
        std::size_t kept;
    } rows[] = {
        {"short", "apply /tmp/осень.plan", 26},
        {"exactly the most", times("a", 4096), 4096},
        {"ASCII past it", times("a", 5000), 4096},
        {"two-byte characters ending at it", times("я", 2100), 4096},
        {"two-byte characters across it", "a" + times("я", 2100), 4095},
        {"three-byte characters across it", times("€", 1400), 4095},
        {"a four-byte character across it", times("a", 4094) + "🍂", 4094},
        // No UTF-8 at all: nothing is kept rather than a cut past the start.
        {"continuation bytes alone", times("\x80", 5000), 0},
    };
    for (const auto& row : rows) {
        const std::string kept = KeptOrigin(row.origin);
        EXPECT_EQ(kept.size(), row.kept) << row.name;
        EXPECT_EQ(kept, row.origin.substr(0, kept.size())) << row.name;
        const std::vector<unsigned char> head = EncodeHead(25200, 0, row.origin, {{0, 2100}});
        EXPECT_EQ(GetInteger(&head[40], 8), row.kept) << row.name << ": the head keeps another text";
    }
}

} // namespace
