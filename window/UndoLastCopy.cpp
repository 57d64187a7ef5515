#include "window/UndoLastCopy.h"

#include "index/Messages.h"
#include "index/UndoChange.h"
#include "platform/Exception.h"
#include "platform/ShowMessage.h"

namespace {

// Says why `change` cannot be taken back, and drops it from the history
// once the user agrees.
void OfferToForget(const RecordedChange& change, const std::string& refusal)
{
    if (!AskYesNo(ForgetQuestionText(refusal)))
        return;
    const UndoOutcome forgot = UndoNewestChange(UndoMode::Forget, change);
    if (!forgot.change)
        ShowMessage(NothingToUndoText);
    else if (forgot.refusal)
        ShowMessage(*forgot.refusal);
    else
        ShowMessage(DoneText);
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
    if (!AskYesNo(UndoQuestionText(ChangeLine(*look.change))))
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
