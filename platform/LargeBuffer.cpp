/*
 * Allocates memory in whole huge pages, then asks the system to back it with them.
 */
#include "platform/LargeBuffer.h"

namespace {

std::size_t InHugePages(std::size_t size)
{
    const auto page = static_cast<std::size_t>(2 << 20);
    // Rounds up: 3 MiB becomes 4 MiB, while 2 MiB stays.
    return (size + page - 1) / page * page;
}

} // namespace

LargeBuffer::LargeBuffer(std::size_t size)
    : bytes_(static_cast<unsigned char*>(::operator new[](InHugePages(size), HugePage)))
{
    sysmem::PreferHugePages(bytes_.get(), InHugePages(size));
}
