#include "index/FreeBlocks.h"

#include "index/BlockLayout.h"
#include "index/CopyBlock.h"
#include "platform/FileStream.h"

#include <algorithm>
#include <limits>

std::vector<std::int32_t> FreeBlocks(std::int32_t from, std::int64_t count)
{
    // Blocks are read many at a time: a scan of a large file costs about as
    // much as reading it once.
    constexpr std::int64_t BlocksPerRead = 256;

    TFileStream file(IndexFileName);
    // A typed number reaches no further than the 32-bit range.
    const std::int64_t last =
        std::min<std::int64_t>(LastNumber(file.Size()), std::numeric_limits<std::int32_t>::max());
    std::vector<unsigned char> buffer;
    std::vector<std::int32_t> free;
    for (std::int64_t number = std::max(from, FirstNumber);
         number <= last && static_cast<std::int64_t>(free.size()) < count;) {
        const std::int64_t blocks = std::min(BlocksPerRead, last - number + 1);
        buffer.resize(static_cast<std::size_t>(blocks * BlockSize));
        file.Seek(BlockOffset(static_cast<std::int32_t>(number)));
        file.ReadBuffer(buffer.data(), buffer.size());
        for (std::int64_t i = 0; i < blocks && static_cast<std::int64_t>(free.size()) < count; ++i) {
            if (!BlockBytesInUse(buffer.data() + i * BlockSize))
                free.push_back(static_cast<std::int32_t>(number + i));
        }
        number += blocks;
    }
    return free;
}
