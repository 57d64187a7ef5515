#include "platform/LargeBuffer.h"

// Windows gives large pages only to accounts granted a privilege for them,
// and only at allocation: nothing to ask of it here.
void sysmem::PreferHugePages(void*, std::size_t) {}
