#include "index/CopyRange.h"

#include "index/BlockLayout.h"
#include "index/CopyBlock.h"
#include "index/Messages.h"
#include "index/RestoringWrite.h"
#include "platform/Exception.h"
#include "platform/FileStream.h"
#include "platform/LargeBuffer.h"
#include "platform/ShowMessage.h"
#include "platform/StrToInt.h"

#include <memory>
#include <new>

namespace {

// Room for the bytes of `count` blocks.
LargeBuffer RangeBuffer(std::int32_t count)
{
    try {
        return LargeBuffer(static_cast<std::size_t>(count * BlockSize));
    } catch (const std::bad_alloc&) {
        throw EOutOfMemory("Out of memory: a copy of " + std::to_string(count) + " blocks needs " +
                           std::to_string((RangeCopyMemory(count) + 999999) / 1000000) + " MB");
    }
}

// Fills `bytes` from the block of `first` on, in one read.
void ReadRange(TFileStream& file, std::int32_t first, const LargeBuffer& bytes)
{
    file.Seek(BlockOffset(first));
    file.ReadBuffer(bytes.data(), bytes.size());
}

// The first block of a range held in memory whose occupancy is `inUse`;
// `count` when there is none.
std::int32_t FirstBlock(const LargeBuffer& bytes, std::int32_t count, bool inUse)
{
    for (std::int32_t i = 0; i < count; ++i) {
        if (BlockBytesInUse(bytes.data() + i * BlockSize) == inUse)
            return i;
    }
    return count;
}

} // namespace

void CopyRange(const std::string& sourceText, const std::string& newText, std::int32_t count)
{
    auto file = std::make_unique<TFileStream>(IndexFileName);
    const std::int32_t source = StrToInt(sourceText);
    const std::int32_t target = StrToInt(newText);

    const std::int64_t fileSize = file->Size();
    if (!RangeInFile(source, count, fileSize)) {
        ShowMessage(OutsideFileText(NumberRole::Source, fileSize));
        return;
    }
    if (!RangeInFile(target, count, fileSize)) {
        ShowMessage(OutsideFileText(NumberRole::New, fileSize));
        return;
    }
    const std::int64_t apart = std::int64_t{source} - target;
    if (apart < count && -apart < count) {
        ShowMessage(RangesOverlapText);
        return;
    }

    // Both ranges are had before either is read, so that a copy too large
    // for this machine ends with nothing read or written.
    const LargeBuffer copied = RangeBuffer(count);
    const LargeBuffer previous = RangeBuffer(count);
    ReadRange(*file, source, copied);
    if (const std::int32_t empty = FirstBlock(copied, count, false); empty < count) {
        ShowMessage(SourceBlockEmptyText(std::int64_t{source} + empty));
        return;
    }
    ReadRange(*file, target, previous);
    if (const std::int32_t used = FirstBlock(previous, count, true); used < count) {
        ShowMessage(NewBlockInUseText(std::int64_t{target} + used));
        return;
    }

    // All or nothing: whatever part of the range reached the file is put back.
    WriteRestoringOnFailure(*file, BlockOffset(target), {copied.data(), copied.size()},
                            {previous.data(), previous.size()});
    // Flushed: as for a single copy, a failure to close cannot undo it.
    file.reset();
    ShowMessage(DoneText);
}
