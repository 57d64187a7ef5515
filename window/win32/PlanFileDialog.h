#pragma once

#include "platform/Exception.h"

#include <windows.h>

#include <commdlg.h>

#include <functional>
#include <optional>
#include <string>

/// The open-file dialog failed to show: «Не удалось открыть окно выбора
/// плана: <why>.»
class EDialogError : public Exception {
public:
    using Exception::Exception;
};

/// What an open-file dialog came to: a file chosen, or not; when not, the
/// dialog's error (CommDlgExtendedError), 0 for a cancel.
struct DialogOutcome {
    bool chosen = false;
    DWORD error = 0;
};

/// Shows an open-file dialog as GetOpenFileNameW does.
using OpenFileDialog = std::function<DialogOutcome(OPENFILENAMEW& dialog)>;

/// The system's own: GetOpenFileNameW, and CommDlgExtendedError when it
/// gives no file.
DialogOutcome SystemOpenFileDialog(OPENFILENAMEW& dialog);

/// The open-file dialog, owned by `owner`, for a plan file: it starts in the
/// working folder and lists plans (*.txt, *.plan) or every file. The working
/// folder is the same after it as before, whatever the dialog did to it (the
/// system's dialog may move it, whatever it is asked), so that the window
/// goes on with the Anim.idx it worked on. Returns the path chosen, UTF-8,
/// or nothing when the user cancels.
/// @throws EDialogError when the dialog fails, with its reason
std::optional<std::string> ChoosePlanFile(HWND owner, const OpenFileDialog& show = SystemOpenFileDialog);
