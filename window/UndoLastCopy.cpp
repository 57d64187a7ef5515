#include "window/UndoLastCopy.h"

#include "index/Messages.h"
#include "index/UndoChange.h"
#include "platform/Exception.h"
#include "platform/ShowMessage.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

// The words of what made a change ("window 401 950", "copy 200 300 --count
// 5", "apply /data/autumn.plan"): the first, then the rest.
std::vector<std::string> Words(const std::string& origin)
{
    std::vector<std::string> words;
    for (std::size_t at = 0; (at = origin.find_first_not_of(' ', at)) != std::string::npos;) {
        const std::size_t end = std::min(origin.find(' ', at), origin.size());
        words.push_back(origin.substr(at, end - at));
        at = end;
    }
    return words;
}

// "401", or "401–405" for `count` blocks from `first`.
std::string Numbers(std::int64_t first, std::int64_t count)
{
    return count == 1 ? std::to_string(first) : std::to_string(first) + "–" + std::to_string(first + count - 1);
}

bool IsPlan(const RecordedChange& change)
{
    const std::vector<std::string> words = Words(change.origin);
    return !words.empty() && words.front() == "apply";
}

// The change named, a phrase a line: a plan and its file's name, or a copy
// or range and its blocks; where it was made; when. Nothing when its record
// does not tell.
std::string Named(const RecordedChange& change)
{
    if (change.copies == 0)
        return {};
    const std::string when = LocalTimeText(change.time);
    const std::vector<std::string> words = Words(change.origin);
    if (IsPlan(change)) {
        // The file's name alone: its folder is the one the window works in,
        // or was when it was chosen.
        const std::string path = change.origin.substr(std::min(change.origin.size(), std::string("apply ").size()));
        const std::string name = path.substr(path.find_last_of("/\\") == std::string::npos ? 0 : path.find_last_of("/\\") + 1);
        return "План " + (path == "(standard input)" ? "со стандартного ввода" : ShownOrigin(name)) +
               "\nкопирований: " + std::to_string(change.copies) + ", блоков: " + std::to_string(change.blocks) +
               "\nсделан " + when;
    }
    const std::int64_t count = change.last - change.first + 1;
    const bool single = count == 1;
    std::string what = single ? "Копирование блока " : "Копирование блоков ";
    // The source's number follows the command's word, where it was kept.
    std::int64_t source = 0;
    if (words.size() >= 3 && (words.front() == "window" || words.front() == "copy"))
        source = std::atoll(words[1].c_str());
    if (source > 0)
        what += Numbers(source, count) + (single ? " в блок " : " в блоки ") + Numbers(change.first, count);
    else
        what = (single ? "Копирование в блок " : "Копирование в блоки ") + Numbers(change.first, count);
    const std::string where = !words.empty() && words.front() == "window" ? "из окна, " : "из командной строки, ";
    return what + "\n" + where + when;
}

// Says why `change` cannot be taken back, and drops it from the history
// once the user agrees.
void OfferToForget(const RecordedChange& change, const std::string& refusal)
{
    if (!AskYesNo(ForgetQuestion(change, refusal)))
        return;
    const UndoOutcome forgot = UndoNewestChange(UndoMode::Forget, change);
    if (!forgot.change)
        ShowMessage(NothingToUndoText);
    else if (forgot.refusal)
        ShowMessage(*forgot.refusal);
    else
        ShowMessage(ForgottenText(IsPlan(change)));
}

} // namespace

void UndoLastCopy()
{
    // A look first: the file stays free while the question waits.
    const UndoOutcome look = UndoNewestChange(UndoMode::DryRun);
    if (!look.change) {
        ShowMessage(NothingToUndoText);
        return;
    }
    if (look.refusal) {
        OfferToForget(*look.change, *look.refusal);
        return;
    }
    if (!AskYesNo(UndoQuestion(*look.change)))
        return;
    const UndoOutcome done = UndoNewestChange(UndoMode::Undo, look.change);
    if (!done.change)
        ShowMessage(NothingToUndoText);
    else if (done.refusal && (done.changedBlock || done.change->damaged))
        OfferToForget(*done.change, *done.refusal);
    else if (done.refusal)
        ShowMessage(*done.refusal);
    else
        ShowMessage(DoneText);
}

bool UndoOffered()
{
    try {
        return AnyChangeRecorded();
    } catch (const Exception&) {
        return true;
    }
}

std::string UndoQuestion(const RecordedChange& change)
{
    return std::string(IsPlan(change) ? "Отменить последний план?" : "Отменить последнее копирование?") + "\n\n" +
           Named(change);
}

std::string ForgetQuestion(const RecordedChange& change, const std::string& refusal)
{
    return ForgetQuestionText(refusal, Named(change), IsPlan(change));
}
