#include "platform/LargeBuffer.h"

#include <sys/mman.h>

void sysmem::PreferHugePages(void* bytes, std::size_t size)
{
#ifdef MADV_HUGEPAGE
    // Many systems give huge pages only to memory that asks; a refusal costs
    // nothing but the speed.
    madvise(bytes, size, MADV_HUGEPAGE);
#else
    (void)bytes;
    (void)size;
#endif
}
