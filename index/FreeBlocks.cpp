#include "index/FreeBlocks.h"

#include "index/BlockLayout.h"
#include "index/BlockScan.h"
#include "index/OpenIndexFile.h"
#include "index/Messages.h"
#include "platform/FileStream.h"
#include "platform/ShowMessage.h"


std::optional<std::vector<std::int32_t>> FreeBlocks(std::int32_t from, std::int64_t count, std::int32_t run)
{
    const auto opened = OpenIndexFileForReading();
    TFileStream& file = *opened;
    const std::int64_t fileSize = file.Size();
    if (!NumberInFile(from, fileSize)) {
        ShowMessage(NumberOutsideText(from, fileSize));
        return std::nullopt;
    }
    std::vector<std::int32_t> free;
    if (count <= 0)
        return free;
    std::int32_t empties = 0;  // empty blocks in a row so far
    ScanBlocks(file, from, LastTypedNumber(fileSize), [&](std::int32_t number, bool inUse) {
        empties = inUse ? 0 : empties + 1;
        if (empties == run) {
            free.push_back(number - run + 1);
            empties = 0;
        }
        return static_cast<std::int64_t>(free.size()) < count;
    });
    return free;
}
