#pragma once

#include "platform/FileStream.h"

#include <cstddef>
#include <cstdint>

/// A 64-bit checksum of a stream of bytes, fed in pieces of any size: four
/// lanes of multiply-and-rotate over 8-byte words, so that it runs at
/// memory speed, then mixed with the length. A torn sector, a run of zeros
/// or a cut-off end changes it; it is no defence against a forger.
class Checksum {
public:
    void Add(const unsigned char* bytes, std::size_t count);
    std::uint64_t Value() const;

private:
    void AddStripe(const unsigned char* stripe);

    std::uint64_t lanes_[4] = {0x243F6A8885A308D3, 0x13198A2E03707344, 0xA4093822299F31D0, 0x082EFA98EC4E6C89};
    unsigned char pending_[32] = {};
    std::size_t pendingSize_ = 0;
    std::uint64_t total_ = 0;
};

/// The checksum of the `length` bytes of `file` from `start` on, read a
/// piece at a time. @throws EReadError
std::uint64_t ChecksumOfStretch(TFileStream& file, std::int64_t start, std::int64_t length);
