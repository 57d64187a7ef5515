#pragma once

#include <functional>
#include <string>

class NativeForm;

/// Runs `work` on the form's work thread (NativeForm::RunWork) while the
/// native window draws its progress as the rule of WorkProgress says: a
/// small box owned by the form, titled after `title`, with the stage, a
/// progress bar and «Остановить» (Esc and the close button stop too; Enter
/// does not), and the taskbar button's progress where the system has one.
/// Its timer reads the work's figures on the window's thread. When a stop
/// ended the work, its words come in a message once the box is gone.
/// @throws what the work throws
void RunShowingProgress(NativeForm& form, const std::wstring& title, const std::function<void()>& work);
