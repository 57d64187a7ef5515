// Windows: committed virtual memory, zeroed by the system when first
// touched. Large pages need a privilege users do not have; none are asked.

#include "platform/LargeBuffer.h"

#include <windows.h>

#include <new>

LargeBuffer::LargeBuffer(std::size_t size) : size_(size)
{
    data_ = static_cast<unsigned char*>(VirtualAlloc(nullptr, size, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
    if (!data_)
        throw std::bad_alloc();
}

LargeBuffer::~LargeBuffer()
{
    VirtualFree(data_, 0, MEM_RELEASE);
}
