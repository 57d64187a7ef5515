/*
 * Opens the index, settles both ends of the stretch from its size, checks them, and lets
 * ScanBlocks add one flag a number in ascending order.
 */
#include "index/BlockMap.h"

#include "index/BlockLayout.h"
#include "index/BlockScan.h"
#include "index/OpenIndexFile.h"
#include "index/Messages.h"
#include "platform/ShowMessage.h"

std::optional<BlockMap> ReadBlockMap(std::optional<std::int32_t> from, std::optional<std::int32_t> to)
{
    const auto opened = OpenIndexFileForReading();
    TFileStream& file = *opened;
    const std::int64_t fileSize = file.Size();
    BlockMap map{from.value_or(FirstNumber), to.value_or(LastTypedNumber(fileSize)), {}};
    // `from` goes first, so its text alone is shown when both are outside. An empty file is
    // refused too: its last number works out as 199, below FirstNumber, 200.
    for (const std::int32_t number : {map.from, map.to}) {
        if (!NumberInFile(number, fileSize)) {
            ShowMessage(NumberOutsideText(number, fileSize));
            return std::nullopt;
        }
    }

    ScanBlocks(file, map.from, map.to, [&map](std::int32_t, bool inUse) {
        map.used.push_back(inUse);
        return true;
    });
    return map;
}
