// POSIX: an anonymous mapping, which the kernel hands out zeroed and page by
// page; on Linux, transparent huge pages where the system allows them.

#include "platform/LargeBuffer.h"

#include <new>
#include <sys/mman.h>

LargeBuffer::LargeBuffer(std::size_t size) : size_(size)
{
    void* memory = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED)
        throw std::bad_alloc();
    data_ = static_cast<unsigned char*>(memory);
#ifdef MADV_HUGEPAGE
    // Advice only: a system without huge pages ignores it.
    madvise(memory, size, MADV_HUGEPAGE);
#endif
}

LargeBuffer::~LargeBuffer()
{
    munmap(data_, size_);
}
