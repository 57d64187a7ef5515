/*
 * Converts the typed numbers, then gives each one a state in the order typed, repeats included.
 */
#include "index/BlockStatus.h"

#include "index/BlockInUse.h"
#include "index/BlockLayout.h"
#include "index/OpenIndexFile.h"
#include "index/IndexState.h"
#include "index/Messages.h"
#include "index/ScopedHold.h"
#include "platform/StrToInt.h"

std::vector<BlockState> BlockStatus(const std::vector<std::string>& numberTexts)
{
    // BlockInUse reads through the shared IndexFile, so the opened file has to stay there until
    // the loop ends.
    const ScopedHold hold(IndexFile, OpenIndexFileForReading());
    std::vector<std::int32_t> numbers;
    for (const std::string& text : numberTexts)
        numbers.push_back(StrToInt(text));

    const std::int64_t fileSize = IndexFile->Size();
    std::vector<BlockState> states;
    for (const std::int32_t number : numbers) {
        // BlockInUse expects a number inside the file, so this check must come before it.
        if (NumberInFile(number, fileSize))
            states.push_back({number, BlockInUse(number), ""});
        else
            states.push_back({number, false, NumberOutsideText(number, fileSize)});
    }
    return states;
}
