/*
 * Digests bytes in 32-byte stripes, so the result depends on the byte sequence and not on how it
 * was cut into pieces. Add completes a stripe left over from the call before, takes whole stripes
 * straight from the input and keeps the rest; Value folds the lanes, that rest and the length
 * together. ChecksumOfStretch feeds it from a file.
 */
#include "index/Checksum.h"

#include "index/BlockLayout.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

namespace {

constexpr std::uint64_t Prime1 = 0x9E3779B185EBCA87;
constexpr std::uint64_t Prime2 = 0xC2B2AE3D27D4EB4F;

std::uint64_t Round(std::uint64_t lane, std::uint64_t word)
{
    return std::rotl(lane + word * Prime2, 31) * Prime1;
}

std::uint64_t Mix(std::uint64_t value)
{
    value ^= value >> 33;
    value *= Prime2;
    value ^= value >> 29;
    value *= Prime1;
    return value ^ value >> 32;
}

} // namespace

void Checksum::AddStripe(const unsigned char* stripe)
{
    for (int lane = 0; lane < 4; ++lane)
        lanes_[lane] = Round(lanes_[lane], Word64(stripe + 8 * lane));
}

void Checksum::Add(const unsigned char* bytes, std::size_t count)
{
    // Nothing to add may come as no bytes at all (an empty vector's data).
    if (count == 0)
        return;
    total_ += count;
    if (pendingSize_ > 0) {
        // With 10 bytes pending and 40 coming, 22 complete the stripe and the last 18 become the
        // new pending bytes.
        const std::size_t taken = std::min(count, sizeof pending_ - pendingSize_);
        std::memcpy(pending_ + pendingSize_, bytes, taken);
        pendingSize_ += taken;
        bytes += taken;
        count -= taken;
        if (pendingSize_ < sizeof pending_)
            return;
        AddStripe(pending_);
        pendingSize_ = 0;
    }
    for (; count >= sizeof pending_; bytes += sizeof pending_, count -= sizeof pending_)
        AddStripe(bytes);
    std::memcpy(pending_, bytes, count);
    // Stays below 32 between calls, so a full stripe never waits here.
    pendingSize_ = count;
}

std::uint64_t Checksum::Value() const
{
    // Works on a copy and leaves the lanes alone, so more bytes may be added after a call.
    std::uint64_t value = total_;
    for (const std::uint64_t lane : lanes_)
        value = Round(value, lane);
    for (std::size_t i = 0; i < pendingSize_; ++i)
        value = Round(value, pending_[i]);
    return Mix(value);
}

std::uint64_t ChecksumOfStretch(TFileStream& file, std::int64_t start, std::int64_t length)
{
    Checksum checksum;
    // A length of 0 gives an empty buffer, but then the loop never runs.
    std::vector<unsigned char> piece(static_cast<std::size_t>(std::min<std::int64_t>(length, 64 * 1024)));
    file.Seek(start);
    for (std::int64_t at = 0; at < length;) {
        const auto now = static_cast<std::size_t>(std::min<std::int64_t>(length - at, static_cast<std::int64_t>(piece.size())));
        file.ReadBuffer(piece.data(), now);
        checksum.Add(piece.data(), now);
        at += static_cast<std::int64_t>(now);
    }
    return checksum.Value();
}
