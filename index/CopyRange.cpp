#include "index/CopyRange.h"

#include "index/ChangeOrigin.h"
#include "index/CopyPlan.h"
#include "index/Messages.h"
#include "index/OpenIndexFile.h"
#include "platform/ShowMessage.h"
#include "platform/StrToInt.h"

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
