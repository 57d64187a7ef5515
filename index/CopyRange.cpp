#include "index/CopyRange.h"

#include "index/BlockLayout.h"
#include "index/CopyBlock.h"
#include "index/Messages.h"
#include "index/RestoringWrite.h"
#include "platform/FileStream.h"
#include "platform/ShowMessage.h"
#include "platform/StrToInt.h"

#include <vector>

namespace {

// The bytes of `count` blocks from `first` on, in one read.
std::vector<unsigned char> ReadRange(TFileStream& file, std::int32_t first, std::int32_t count)
{
    std::vector<unsigned char> bytes(static_cast<std::size_t>(count * BlockSize));
    file.Seek(BlockOffset(first));
    file.ReadBuffer(bytes.data(), bytes.size());
    return bytes;
}

// The first block of a range held in memory whose occupancy is `inUse`;
// `count` when there is none.
std::int32_t FirstBlock(const std::vector<unsigned char>& bytes, std::int32_t count, bool inUse)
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
    TFileStream file(IndexFileName);
    const std::int32_t source = StrToInt(sourceText);
    const std::int32_t target = StrToInt(newText);

    const std::int64_t fileSize = file.Size();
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

    const std::vector<unsigned char> copied = ReadRange(file, source, count);
    if (const std::int32_t empty = FirstBlock(copied, count, false); empty < count) {
        ShowMessage(SourceBlockEmptyText(std::int64_t{source} + empty));
        return;
    }
    const std::vector<unsigned char> previous = ReadRange(file, target, count);
    if (const std::int32_t used = FirstBlock(previous, count, true); used < count) {
        ShowMessage(NewBlockInUseText(std::int64_t{target} + used));
        return;
    }

    // All or nothing: whatever part of the range reached the file is put back.
    WriteRestoringOnFailure(file, BlockOffset(target), copied, previous, true);
    file.Close();
    ShowMessage(DoneText);
}
