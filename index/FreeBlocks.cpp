#include "index/FreeBlocks.h"

#include "index/BlockLayout.h"
#include "index/BlockScan.h"
#include "index/OpenIndexFile.h"
#include "platform/FileStream.h"

#include <algorithm>

std::vector<std::int32_t> FreeBlocks(std::int32_t from, std::int64_t count)
{
    const auto opened = OpenIndexFile();
    TFileStream& file = *opened;
    const std::int32_t last = LastTypedNumber(file.Size());
    std::vector<std::int32_t> free;
    if (count <= 0)
        return free;
    ScanBlocks(file, std::max(from, FirstNumber), last, [&](std::int32_t number, bool inUse) {
        if (!inUse)
            free.push_back(number);
        return static_cast<std::int64_t>(free.size()) < count;
    });
    return free;
}
