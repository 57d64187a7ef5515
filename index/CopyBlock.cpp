#include "index/CopyBlock.h"

#include "index/BlockInUse.h"
#include "index/BlockLayout.h"
#include "index/IndexState.h"
#include "index/ScopedHold.h"
#include "platform/ShowMessage.h"
#include "platform/StrToInt.h"

#include <algorithm>
#include <limits>
#include <vector>

namespace {

// The refusal for a number whose block is not wholly inside the file, or an
// empty text when it is inside.
std::string RangeRefusal(std::int32_t number, const char* which, std::int64_t fileSize)
{
    if (NumberInFile(number, fileSize))
        return {};
    const std::int64_t last = LastNumber(fileSize);
    if (last < FirstNumber)
        return std::string(which) + " номер вне файла! В файле нет ни одного целого блока.";
    const std::int64_t highest = std::min<std::int64_t>(last, std::numeric_limits<std::int32_t>::max());
    return std::string(which) + " номер вне файла! Допустимы номера от " +
           std::to_string(FirstNumber) + " до " + std::to_string(highest) + ".";
}

} // namespace

void CopyBlock(const std::string& sourceText, const std::string& newText)
{
    const ScopedHold hold(IndexFile, std::make_unique<TFileStream>(IndexFileName));
    SourceNumber = StrToInt(sourceText);
    NewNumber = StrToInt(newText);

    const std::int64_t fileSize = IndexFile->Size();
    for (const auto& [number, which] : {std::pair{SourceNumber, "Исходный"}, std::pair{NewNumber, "Новый"}}) {
        if (const std::string refusal = RangeRefusal(number, which, fileSize); !refusal.empty()) {
            ShowMessage(refusal);
            return;
        }
    }

    if (!BlockInUse(SourceNumber)) {
        ShowMessage("Исходный блок пуст!");
        return;
    }
    if (BlockInUse(NewNumber)) {
        ShowMessage("Новый блок используется!");
        return;
    }

    {
        std::vector<unsigned char> block(BlockSize);
        IndexFile->Seek(BlockOffset(SourceNumber));
        IndexFile->ReadBuffer(block.data(), block.size());
        IndexFile->Seek(BlockOffset(NewNumber));
        IndexFile->WriteBuffer(block.data(), block.size());
    }
    // "Усё!" promises the block is on disk and the file free for others.
    IndexFile->Flush();
    IndexFile->Close();
    IndexFile.reset();
    ShowMessage("Усё!");
}
