#include "window/RangeCopy.h"

#include "index/CopyRange.h"
#include "index/Messages.h"
#include "index/OpenIndexFile.h"
#include "platform/ShowMessage.h"
#include "platform/StrToInt.h"

#include <utility>

std::string RangeCountQuestionText(std::int32_t most)
{
    return "Сколько блоков копировать, начиная с этих номеров? От 1 до " + std::to_string(most) + ".";
}

std::string TooManyBlocksText(std::int32_t most)
{
    // "больше одного блока", "больше двух блоков": one, twenty-one and so
    // on take the singular, eleven the plural.
    const bool singular = most % 10 == 1 && most % 100 != 11;
    const std::string atMost = "Не больше " + std::to_string(most) + (singular ? " блока" : " блоков");
    if (most == MostRangeBlocks)
        return atMost + ": больше одно копирование не берёт.";
    return atMost + ": дальше конец файла.";
}

std::optional<std::int32_t> RangeCountRoom(const std::string& sourceText, const std::string& newText)
{
    auto file = OpenIndexFileForReading();
    const std::int32_t source = StrToInt(sourceText);
    const std::int32_t target = StrToInt(newText);
    const std::int64_t size = file->Size();
    // A look: the file is let go before anything is said.
    file.reset();
    for (const auto& [number, role] : {std::pair{source, NumberRole::Source}, std::pair{target, NumberRole::New}}) {
        if (!NumberInFile(number, size)) {
            ShowMessage(OutsideFileText(role, size));
            return std::nullopt;
        }
    }
    return MostBlocksThatFit(source, target, size);
}
