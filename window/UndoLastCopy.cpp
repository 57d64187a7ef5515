#include "window/UndoLastCopy.h"

#include "index/Messages.h"
#include "index/UndoChange.h"
#include "platform/ShowMessage.h"

void UndoLastCopy()
{
    // A look first: the file stays free while the question waits.
    const UndoOutcome look = UndoNewestChange(UndoMode::DryRun);
    if (!look.change) {
        ShowMessage(NothingToUndoText);
        return;
    }
    if (look.refusal) {
        ShowMessage(*look.refusal);
        return;
    }
    if (!AskYesNo(UndoQuestionText(ChangeLine(*look.change))))
        return;
    const UndoOutcome done = UndoNewestChange(UndoMode::Undo, look.change);
    if (!done.change)
        ShowMessage(NothingToUndoText);
    else if (done.refusal)
        ShowMessage(*done.refusal);
    else
        ShowMessage(DoneText);
}
