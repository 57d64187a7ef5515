#include "index/CopyRange.h"

#include "index/BlockLayout.h"
#include "index/BlockScan.h"
#include "index/CopyBlock.h"
#include "index/JournaledWrite.h"
#include "index/Messages.h"
#include "platform/ShowMessage.h"
#include "platform/StrToInt.h"

#include <memory>
#include <optional>

namespace {

// The place in its piece of the first block held in `chunk` whose occupancy
// is `inUse`; nothing when there is none.
std::optional<std::int64_t> FirstBlock(const Chunk& chunk, std::int64_t blocks, bool inUse)
{
    for (std::int64_t i = 0; i < blocks; ++i) {
        if (BlockBytesInUse(chunk.data() + i * BlockSize) == inUse)
            return i;
    }
    return std::nullopt;
}

} // namespace

void CopyRange(const std::string& sourceText, const std::string& newText, std::int32_t count)
{
    auto file = OpenIndexFile();
    const std::int32_t source = StrToInt(sourceText);
    const std::int32_t target = StrToInt(newText);

    const std::int64_t fileSize = file->Size();
    for (const auto& [first, role] : {std::pair{source, NumberRole::Source}, std::pair{target, NumberRole::New}}) {
        if (RangeInFile(first, count, fileSize))
            continue;
        // A range that starts in the file and runs past its end says so.
        ShowMessage(NumberInFile(first, fileSize) ? RangePastTheEndText(role, first, count, fileSize)
                                                  : OutsideFileText(role, fileSize));
        return;
    }
    const std::int64_t apart = std::int64_t{source} - target;
    if (apart < count && -apart < count) {
        ShowMessage(RangesOverlapText);
        return;
    }

    const Chunk chunk;
    std::optional<std::int64_t> refused;
    ReadInChunks(*file, source, count, chunk, [&](std::int64_t place, std::int64_t blocks) {
        if (const auto empty = FirstBlock(chunk, blocks, false))
            refused = place + *empty;
        return !refused;
    });
    if (refused) {
        ShowMessage(SourceBlockEmptyText(source + *refused));
        return;
    }
    // The new range is checked and its old bytes journaled in one read.
    JournalWriter journal(*file, BlockOffset(target), count * BlockSize);
    ReadInChunks(*file, target, count, chunk, [&](std::int64_t place, std::int64_t blocks) {
        if (const auto used = FirstBlock(chunk, blocks, true))
            refused = place + *used;
        else
            journal.Append(chunk.data(), blocks);
        return !refused;
    });
    if (refused) {
        ShowMessage(NewBlockInUseText(target + *refused));
        return;
    }
    journal.Commit();

    WriteUnderJournal(*file, journal, [&] {
        file->CopyWithin(BlockOffset(source), BlockOffset(target), static_cast<std::size_t>(count * BlockSize),
                         {chunk.data(), Chunk::Size});
    });
    // Flushed: as for a single copy, a failure to close cannot undo it.
    file.reset();
    ShowMessage(DoneText);
}
