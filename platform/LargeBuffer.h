#pragma once

#include <cstddef>
#include <memory>
#include <new>

/// Room for many megabytes that a routine fills and writes out in one go.
/// It is asked of the system in huge pages where the system gives them on
/// request: filling memory fresh from the system costs a fault for every
/// page touched, and a huge page is one fault where small ones are 512.
/// Pages are only taken as they are touched.
class LargeBuffer {
public:
    explicit LargeBuffer(std::size_t size);
    unsigned char* data() const { return bytes_.get(); }

private:
    static constexpr std::align_val_t HugePage{2 << 20};
    struct Free {
        void operator()(unsigned char* bytes) const { ::operator delete[](bytes, HugePage); }
    };
    std::unique_ptr<unsigned char[], Free> bytes_;
};

namespace sysmem {

/// Asks the system to back the `size` bytes at `bytes` (a huge page's
/// multiple, aligned to one) with huge pages; a system that will not is
/// left as it is.
void PreferHugePages(void* bytes, std::size_t size);

} // namespace sysmem
