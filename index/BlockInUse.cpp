#include "index/BlockInUse.h"

#include "index/BlockLayout.h"
#include "index/IndexState.h"
#include "index/ScopedHold.h"

bool BlockInUse(std::int32_t number)
{
    IndexFile->Seek(BlockOffset(number));
    const ScopedHold hold(EntryBuffer, std::make_unique<unsigned char[]>(EntrySize));
    bool inUse = false;
    // Every entry is read, not only up to the first used one, so the position
    // always ends at the end of the block.
    for (std::int64_t entry = 0; entry < BlockEntries; ++entry) {
        IndexFile->ReadBuffer(EntryBuffer.get(), EntrySize);
        if (EntryInUse(EntryBuffer.get()))
            inUse = true;
    }
    return inUse;
}
