/*
 * Takes a plan file from its path to an applied change. OfferPlan reads it, runs ApplyPlan once
 * with its second argument true to collect refusals, asks the user, and runs it again with false.
 * Both runs get the same copies and origin, and either one's first refusal ends in a message with
 * NothingChangedText. OfferDroppedFiles filters a drop before handing its single path on.
 * Exceptions are not caught here, so the caller must handle them.
 */
#include "window/OfferPlan.h"

#include "index/CopyPlan.h"
#include "index/Messages.h"
#include "index/OpenIndexFile.h"
#include "platform/Folders.h"
#include "platform/LowerCase.h"
#include "platform/ShowMessage.h"

#include <vector>

namespace {

// "блок 203 на 211", "блоки 203–204 на 214–215".
std::string BlocksOntoText(const PlannedCopy& copy)
{
    // The offset from the first block to the last; a copy without a count is one block. Source
    // 203, target 214 and count 2 give 1, hence 203–204 and 214–215.
    const std::int64_t last = copy.count.value_or(1) - 1;
    if (last == 0)
        return "блок " + std::to_string(copy.source) + " на " + std::to_string(copy.target);
    return "блоки " + std::to_string(copy.source) + "–" + std::to_string(copy.source + last) + " на " +
           std::to_string(copy.target) + "–" + std::to_string(copy.target + last);
}

constexpr const char* NothingChangedText = "\n\nНичего не изменено.";

} // namespace

std::string PlanQuestionText(const Plan& plan, const std::string& indexPath)
{
    std::string text = "Применить план " + plan.name + "?\n\nФайл: " + indexPath + "\nКопирований: " + std::to_string(plan.copies.size()) +
                       ", блоков: " + std::to_string(PlanBlocks(plan)) + ".";
    // The index pairs each copy with its line number, so `lines` must run parallel to `copies`.
    for (std::size_t i = 0; i < plan.copies.size() && i < PlanLinesShown; ++i)
        text += "\nстрока " + std::to_string(plan.lines[i]) + ": " + BlocksOntoText(plan.copies[i]);
    // The test also keeps the unsigned subtraction from wrapping; 12 copies leave 2 unlisted.
    if (plan.copies.size() > PlanLinesShown)
        text += "\nи дальше ещё строк: " + std::to_string(plan.copies.size() - PlanLinesShown);
    return text;
}

void OfferPlan(const std::string& path)
{
    const Plan plan = ReadPlan(path, SplitPath(path).name);
    if (plan.copies.empty()) {
        ShowMessage("В плане " + plan.name + " нет ни одного копирования." + NothingChangedText);
        return;
    }
    // The history names the plan as the command line's apply names it.
    const std::string origin = "apply " + AbsolutePathOf(path);
    // A look first: the file stays free while the question waits.
    const std::vector<PlanRefusal> look = ApplyPlan(plan.copies, true, origin, true);
    if (!look.empty()) {
        ShowMessage(RefusalLine(plan, look.front()) + NothingChangedText);
        return;
    }
    if (!AskYesNo(PlanQuestionText(plan, IndexFilePath())))
        return;
    // Checked again as it is made: the file may have changed meanwhile.
    const std::vector<PlanRefusal> refusals = ApplyPlan(plan.copies, false, origin, true);
    ShowMessage(refusals.empty() ? std::string(DoneText) : RefusalLine(plan, refusals.front()) + NothingChangedText);
}

void OfferDroppedFiles(const std::vector<std::string>& paths)
{
    // An empty list gets this message too, so front() below has an element.
    if (paths.size() != 1) {
        ShowMessage(DropOneFileText);
        return;
    }
    const std::string& path = paths.front();
    if (KindOfPath(path) == PathKind::Folder || EqualIgnoringAsciiCase(SplitPath(path).name, IndexFileName)) {
        ShowMessage(DropIsForPlansText);
        return;
    }
    OfferPlan(path);
}
