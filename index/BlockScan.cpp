#include "index/BlockScan.h"

#include "index/BlockLayout.h"

#include <algorithm>
#include <vector>

void ScanBlocks(TFileStream& file, std::int32_t from, std::int32_t to,
                const std::function<bool(std::int32_t number, bool inUse)>& visit)
{
    constexpr std::int64_t BlocksPerRead = 256;
    std::vector<unsigned char> buffer;
    for (std::int64_t number = from; number <= to;) {
        const std::int64_t blocks = std::min<std::int64_t>(BlocksPerRead, to - number + 1);
        buffer.resize(static_cast<std::size_t>(blocks * BlockSize));
        file.Seek(BlockOffset(static_cast<std::int32_t>(number)));
        file.ReadBuffer(buffer.data(), buffer.size());
        for (std::int64_t i = 0; i < blocks; ++i) {
            if (!visit(static_cast<std::int32_t>(number + i), BlockBytesInUse(buffer.data() + i * BlockSize)))
                return;
        }
        number += blocks;
    }
}
