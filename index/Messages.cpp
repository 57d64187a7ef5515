#include "index/Messages.h"

#include "index/BlockLayout.h"

#include <algorithm>
#include <limits>

std::string OutsideFileText(NumberRole role, std::int64_t fileSize)
{
    const std::string which = role == NumberRole::Source ? "Исходный" : "Новый";
    const std::int64_t last = LastNumber(fileSize);
    if (last < FirstNumber)
        return which + " номер вне файла! В файле нет ни одного целого блока.";
    // Past 4 TiB the highest block number would not fit a typed number.
    const std::int64_t highest = std::min<std::int64_t>(last, std::numeric_limits<std::int32_t>::max());
    return which + " номер вне файла! Допустимы номера от " + std::to_string(FirstNumber) + " до " +
           std::to_string(highest) + ".";
}

std::string SourceBlockEmptyText(std::int64_t number)
{
    return "Исходный блок " + std::to_string(number) + " пуст!";
}

std::string NewBlockInUseText(std::int64_t number)
{
    return "Новый блок " + std::to_string(number) + " используется!";
}
