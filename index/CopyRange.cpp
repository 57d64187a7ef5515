#include "index/CopyRange.h"

#include "index/ChangeOrigin.h"
#include "index/CopyPlan.h"
#include "index/Messages.h"
#include "index/OpenIndexFile.h"
#include "platform/ShowMessage.h"
#include "platform/StrToInt.h"

#include <algorithm>

void CopyRange(const std::string& sourceText, const std::string& newText, std::int32_t count)
{
    auto file = OpenIndexFile();
    const std::int32_t source = StrToInt(sourceText);
    const std::int32_t target = StrToInt(newText);
    // A range copy is a plan of one copy; its refusal is shown with the file
    // still held.
    if (const auto refusal = MakeCopies(*file, {{source, target, count}}, RangeCopyOrigin(source, target, count))) {
        ShowMessage(refusal->text);
        return;
    }
    // Flushed: as for a single copy, a failure to close cannot undo it.
    file.reset();
    ShowMessage(DoneText);
}

std::int32_t MostBlocksThatFit(std::int32_t source, std::int32_t target, std::int64_t fileSize)
{
    if (!NumberInFile(source, fileSize) || !NumberInFile(target, fileSize))
        return 0;
    const std::int64_t room = std::int64_t{LastTypedNumber(fileSize)} - std::max(source, target) + 1;
    return static_cast<std::int32_t>(std::min<std::int64_t>(room, MostRangeBlocks));
}
