/*
 * Builds and shows the message about free blocks. The typed text becomes an optional starting
 * number, the search turns that into runs, and these are formatted into one text for the message.
 */
#include "window/FreeNumbers.h"

#include "platform/Exception.h"
#include "platform/ShowMessage.h"
#include "platform/StrToInt.h"

#include <optional>

namespace {

// "950–999 (50)"; one block alone, "1203 (1)".
std::string RunText(const FreeRun& run)
{
    std::string text = std::to_string(run.start);
    // The end is inclusive: start 950 and length 50 give 999.
    if (run.length > 1)
        text += "–" + std::to_string(run.start + run.length - 1);
    return text + " (" + std::to_string(run.length) + ")";
}

} // namespace

std::string FreeNumbersText(const FreeRunsFound& found)
{
    const std::string from = std::to_string(found.from);
    std::string text;
    if (found.runs.empty()) {
        text = "С номера " + from + " свободных блоков нет.";
    } else {
        text = "Свободные номера с " + from + ":";
        for (const FreeRun& run : found.runs)
            text += "\n" + RunText(run);
        if (found.more > 0)
            text += "\nи дальше ещё рядов: " + std::to_string(found.more);
    }
    // Length 0 stands for no free block in the whole file, so no empty run is formatted.
    if (found.longest.length == 0)
        return text + "\n\nВ файле нет ни одного свободного блока.";
    return text + "\n\nСамый длинный свободный ряд: " + RunText(found.longest) + ".";
}

void ShowFreeNumbers(const std::string& newNumberText)
{
    // Stays empty when the text does not convert.
    std::optional<std::int32_t> from;
    try {
        from = StrToInt(newNumberText);
    } catch (const EConvertError&) {
        // No number: from the first block.
    }
    ShowMessage(FreeNumbersText(FreeRuns(from, FreeRunsShown)));
}
