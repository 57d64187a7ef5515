// The journal's checksum: any one byte changed, wherever it stands, changes
// it; so does the length; the pieces the bytes come in do not.

#include "index/Checksum.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

std::uint64_t Sum(const std::vector<unsigned char>& bytes, std::size_t piece)
{
    Checksum checksum;
    for (std::size_t at = 0; at < bytes.size(); at += piece)
        checksum.Add(bytes.data() + at, std::min(piece, bytes.size() - at));
    return checksum.Value();
}

// Three whole stripes of 32 bytes and a part of one: every place of a
// stripe, and the bytes after the last whole one.
std::vector<unsigned char> Bytes103()
{
    std::vector<unsigned char> bytes(103);
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<unsigned char>(i * 7 + 3);
    return bytes;
}

TEST(ChecksumTest, EveryByteCounts)
{
    const std::vector<unsigned char> bytes = Bytes103();
    const std::uint64_t whole = Sum(bytes, bytes.size());
    for (std::size_t at = 0; at < bytes.size(); ++at) {
        for (const unsigned char flip : {0x01, 0x80, 0xFF}) {
            std::vector<unsigned char> changed = bytes;
            changed[at] ^= flip;
            EXPECT_NE(Sum(changed, changed.size()), whole) << "byte " << at << " changed by " << int(flip);
        }
    }
}

TEST(ChecksumTest, TheLengthCountsAndThePiecesDoNot)
{
    const std::vector<unsigned char> bytes = Bytes103();
    const std::uint64_t whole = Sum(bytes, bytes.size());
    for (const std::size_t piece : {1, 5, 31, 32, 33, 64})
        EXPECT_EQ(Sum(bytes, piece), whole) << "in pieces of " << piece;
    std::vector<unsigned char> longer = bytes;
    longer.push_back(0);
    EXPECT_NE(Sum(longer, longer.size()), whole);
    std::vector<unsigned char> shorter(bytes.begin(), bytes.end() - 1);
    EXPECT_NE(Sum(shorter, shorter.size()), whole);
}

} // namespace
