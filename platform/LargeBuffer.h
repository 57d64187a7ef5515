#pragma once

#include <cstddef>

/// Memory for a large transfer, taken straight from the system and not
/// cleared: a range copy fills it from the file before it reads it. Large
/// pages are asked for where the system has them, so that hundreds of
/// megabytes cost thousands of page faults, not hundreds of thousands.
class LargeBuffer {
public:
    /// @throws std::bad_alloc when the system cannot give `size` bytes.
    explicit LargeBuffer(std::size_t size);
    ~LargeBuffer();
    LargeBuffer(const LargeBuffer&) = delete;
    LargeBuffer& operator=(const LargeBuffer&) = delete;

    unsigned char* data() const { return data_; }
    std::size_t size() const { return size_; }

private:
    unsigned char* data_ = nullptr;
    std::size_t size_ = 0;
};
