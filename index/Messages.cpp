#include "index/Messages.h"

#include "index/BlockLayout.h"

std::string OutsideFileText(NumberRole role, std::int64_t fileSize)
{
    const std::string which = role == NumberRole::Source ? "Исходный" : "Новый";
    const std::int32_t last = LastTypedNumber(fileSize);
    if (last < FirstNumber)
        return which + " номер вне файла! В файле нет ни одного целого блока.";
    return which + " номер вне файла! Допустимы номера от " + std::to_string(FirstNumber) + " до " +
           std::to_string(last) + ".";
}

std::string SourceBlockEmptyText(std::int64_t number)
{
    return "Исходный блок " + std::to_string(number) + " пуст!";
}

std::string NewBlockInUseText(std::int64_t number)
{
    return "Новый блок " + std::to_string(number) + " используется!";
}

std::string CopyUndoneText(std::int64_t first, std::int64_t last)
{
    if (first == last)
        return "Прерванное копирование в блок " + std::to_string(first) + " отменено: блок возвращён как был.";
    return "Прерванное копирование в блоки " + std::to_string(first) + "–" + std::to_string(last) +
           " отменено: блоки возвращены как были.";
}
