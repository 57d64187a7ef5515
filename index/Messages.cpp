/*
 * Builds the sentences that tell a user how an index command ended, out of numbers, flags and
 * ready pieces of text that the caller passes in. The functions keep no state and open no file;
 * what they say about valid numbers is worked out from the file size alone. Refusals of a single
 * number end with ValidNumbersText, while the notices choose between one block, a range of blocks
 * and a plan, since Russian endings change with each. InterruptedWorkText and the two reasons,
 * FileSizeDiffersText and BlockDiffersText, are fragments shaped to fit into ForeignFileText.
 */
#include "index/Messages.h"

#include "index/BlockLayout.h"

namespace {

// Which numbers a file of `fileSize` bytes takes.
std::string ValidNumbersText(std::int64_t fileSize)
{
    const std::int32_t last = LastTypedNumber(fileSize);
    // With no valid number at all, naming limits would give a range that ends before it begins.
    if (last < FirstNumber)
        return "В файле нет ни одного целого блока.";
    return "Допустимы номера от " + std::to_string(FirstNumber) + " до " + std::to_string(last) + ".";
}

} // namespace

std::string OutsideFileText(NumberRole role, std::int64_t fileSize)
{
    // A std::string rather than a bare literal, so that the + in the return joins text.
    const std::string which = role == NumberRole::Source ? "Исходный" : "Новый";
    return which + " номер вне файла! " + ValidNumbersText(fileSize);
}

std::string NumberOutsideText(std::int64_t number, std::int64_t fileSize)
{
    return "Номер " + std::to_string(number) + " вне файла! " + ValidNumbersText(fileSize);
}

std::string RangePastTheEndText(NumberRole role, std::int64_t first, std::int64_t count, std::int64_t fileSize)
{
    const std::string which = role == NumberRole::Source ? "Исходный" : "Новый";
    // The last start whose final block is still the last valid one: with a last number of 100 and
    // a count of 5 it is 96, for blocks 96–100.
    const std::int64_t lastStart = std::int64_t{LastTypedNumber(fileSize)} - count + 1;
    // Both ends are inclusive, hence the - 1: a first of 98 and a count of 5 are shown as 98–102.
    const std::string range = which + " диапазон " + std::to_string(first) + "–" + std::to_string(first + count - 1) +
                              " выходит за конец файла! ";
    // The count exceeds all the valid numbers together, so no start would fit and none is offered.
    if (lastStart < FirstNumber)
        return range + "В файле нет " + std::to_string(count) + " блоков подряд.";
    return range + "Диапазон из " + std::to_string(count) + " блоков может начинаться не дальше " +
           std::to_string(lastStart) + ".";
}

std::string SourceBlockEmptyText(std::int64_t number)
{
    return "Исходный блок " + std::to_string(number) + " пуст!";
}

std::string NewBlockInUseText(std::int64_t number)
{
    return "Новый блок " + std::to_string(number) + " используется!";
}

std::string CopiesAndBlocksText(std::int64_t copies, std::int64_t blocks)
{
    // Each noun agrees with its own number, so a single copy of four blocks gives "1 copy, 4
    // blocks"; zero takes the plural.
    return std::to_string(copies) + (copies == 1 ? " copy, " : " copies, ") + std::to_string(blocks) +
           (blocks == 1 ? " block" : " blocks");
}

std::string FilledByLineText(std::size_t line)
{
    // No space in front: RefusalLine adds the one that parts it from the refusal.
    return "(его заполняет строка " + std::to_string(line) + ")";
}

std::string CopyUndoneText(std::int64_t first, std::int64_t last)
{
    // What to do next: nothing was copied, and nothing stands in the way.
    const std::string again = " Копирование можно просто повторить.";
    if (first == last)
        return "Прерванное копирование в блок " + std::to_string(first) + " отменено: блок возвращён как был." + again;
    return "Прерванное копирование в блоки " + std::to_string(first) + "–" + std::to_string(last) +
           " отменено: блоки возвращены как были." + again;
}

std::string PlanUndoneText(std::int64_t copies)
{
    // "из 1 копирования", "из 21 копирования", but "из 11 копирований".
    const bool one = copies % 10 == 1 && copies % 100 != 11;
    // 101 takes the singular as 21 does, but 111 does not, because 111 % 100 is 11.
    return "Прерванный план из " + std::to_string(copies) + (one ? " копирования" : " копирований") +
           " отменён: блоки возвращены как были. План можно просто применить снова.";
}

std::string UndoFinishedText(std::int64_t first, std::int64_t last, std::int64_t copies)
{
    // Tested first, because a plan is named by its number of copies; first and last are used only
    // for a single copy.
    if (copies > 1)
        return "Прерванная отмена плана из " + std::to_string(copies) + " копирований доведена до конца: блоки возвращены как были.";
    if (first == last)
        return "Прерванная отмена копирования в блок " + std::to_string(first) +
               " доведена до конца: блок возвращён как был.";
    return "Прерванная отмена копирования в блоки " + std::to_string(first) + "–" + std::to_string(last) +
           " доведена до конца: блоки возвращены как были.";
}

std::string UndoRefusedText(std::int64_t number)
{
    return "Блок " + std::to_string(number) +
           " изменился после этого копирования: отменить его нельзя, ничего не изменено.";
}

std::string ForgetQuestionText(const std::string& refusal, const std::string& named, bool plan)
{
    // Blank lines part the pieces. An empty `named` takes its own blank line away with it, so no
    // gap is left before the closing sentence.
    return refusal + "\n\nЗабыть " + (plan ? "этот план" : "это копирование") + "?" +
           (named.empty() ? "" : "\n\n" + named) + "\n\nФайл останется как есть.";
}

std::string ForgottenText(bool plan)
{
    // Two whole sentences, since the participles and pronouns agree in gender with "план" or
    // "копирование".
    return plan ? "План забыт: он удалён из истории, а файл остался как был."
                : "Копирование забыто: оно удалено из истории, а файл остался как был.";
}

std::string InterruptedWorkText(std::int64_t first, std::int64_t last, std::int64_t copies, bool undoing)
{
    // Put in the genitive, ready to follow "отмене" as it stands.
    const std::string what = copies > 1 ? "плана из " + std::to_string(copies) + " копирований"
                             : first == last
                                 ? "копирования в блок " + std::to_string(first)
                                 : "копирования в блоки " + std::to_string(first) + "–" + std::to_string(last);
    // Otherwise the first word needs another case, so it is replaced and the rest kept from its
    // first space on: "копирования в блок 5" leaves " в блок 5" to follow "копировании". Every
    // form of `what` must therefore contain a space, or substr would throw.
    if (undoing)
        return "Запись о прерванной отмене " + what;
    // "о прерванном копировании", "о прерванном плане".
    return "Запись о прерванном " + std::string(copies > 1 ? "плане" : "копировании") + what.substr(what.find(' '));
}

std::string FileSizeDiffersText(std::int64_t size, std::int64_t recorded)
{
    // Begins in lower case and has no full stop, as it stands within the brackets of
    // ForeignFileText.
    return "в нём " + std::to_string(size) + " байт, а не " + std::to_string(recorded);
}

std::string BlockDiffersText(std::int64_t number)
{
    return "блок " + std::to_string(number) + " не такой, каким был до копирования или после него";
}

std::string ForeignFileText(const std::string& work, const std::string& file, const std::string& why,
                            const std::string& aside)
{
    // "не применена" agrees with the feminine "Запись" that InterruptedWorkText begins with; other
    // wording there must keep the gender.
    return work + " не применена: " + file + " с тех пор заменён другим файлом (" + why +
           "), и в нём ничего не изменено. Запись отложена в " + aside + ".";
}

std::string UnreadableChangeText(const std::optional<std::string>& when)
{
    // The space after the bracket belongs to the optional part, so without a time just one space
    // remains before "в истории".
    return "Последнее копирование " + (when ? "(" + *when + ") " : std::string()) +
           "в истории повреждено: отменить его нельзя, ничего не изменено.";
}
