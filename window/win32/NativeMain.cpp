// Start-up of the native Windows program: the application title, the message
// windows, the folder to work in, the form and its message loop.

#include "index/CopyBlock.h"
#include "index/CopyRange.h"
#include "index/Messages.h"
#include "platform/ApplicationTitle.h"
#include "platform/Exception.h"
#include "platform/ProcessArguments.h"
#include "platform/ShowMessage.h"
#include "window/StartFolder.h"
#include "window/FreeNumbers.h"
#include "window/OfferPlan.h"
#include "window/RangeCopy.h"
#include "window/UndoLastCopy.h"
#include "window/Unit1Description.h"
#include "window/win32/CountDialog.h"
#include "window/win32/NativeForm.h"
#include "window/win32/PlanFileDialog.h"
#include "window/win32/ProgressBox.h"
#include "platform/windows/WideText.h"

#include <windows.h>

#include <functional>
#include <optional>
#include <vector>

namespace {

// The executable's full path, however long: GetModuleFileNameW cuts it to
// the buffer without failing, so the buffer grows until the path fits.
std::wstring ExecutablePath()
{
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length < path.size()) {
            path.resize(length);
            return path;
        }
        path.resize(path.size() * 2);
    }
}

// The window once it exists. It owns every box from then on: a box of its
// own stays above it, on its monitor, without a taskbar button of its own.
// Before, a box is modal to the whole program.
NativeForm* form = nullptr;

int MessageBoxOfTheWindow(const std::wstring& title, const std::string& text, UINT style)
{
    const HWND owner = form && IsWindow(form->Window()) ? form->Window() : nullptr;
    return MessageBoxW(owner, Wide(text).c_str(), title.c_str(), style | (owner ? MB_APPLMODAL : MB_TASKMODAL));
}

// Boxes asked for by the window's work are shown on the window's thread.
void OnWindowThread(const std::function<void()>& call)
{
    if (form)
        form->OnWindowThread(call);
    else
        call();
}

// Keys and clicks made while the window worked wait in the queue; the box
// must not take them as answers to a question it had not yet asked.
void DropInputMadeMeanwhile()
{
    if (form)
        form->DropInputMadeMeanwhile();
    else
        NativeForm::DropQueuedInput();
}

// OK both the default and the cancel button; the arrow cursor over it while
// it waits.
void ShowBox(const std::wstring& title, const std::string& text, UINT icon)
{
    DropInputMadeMeanwhile();
    const HCURSOR before = SetCursor(LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW)));
    MessageBoxOfTheWindow(title, text, MB_OK | icon);
    SetCursor(before);
}

// Names the buttons of the question box that is about to show: OK «Да»,
// Cancel «Нет», in the window's language whatever the system's, with the
// access keys of the system's own Yes and No.
LRESULT CALLBACK NameAnswers(int code, WPARAM wParam, LPARAM lParam)
{
    if (code == HCBT_ACTIVATE) {
        const auto box = reinterpret_cast<HWND>(wParam);
        SetDlgItemTextW(box, IDOK, L"&Да");
        SetDlgItemTextW(box, IDCANCEL, L"&Нет");
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

// A question with the answers «Да» (the default, Enter, Alt+Д) and «Нет»
// (Esc, Alt+Н and the close button too), owned as the message boxes are: a
// box of OK and Cancel renamed, since a box of Yes and No takes no Esc. True
// for «Да».
bool AskBox(const std::wstring& title, const std::string& text)
{
    DropInputMadeMeanwhile();
    const HCURSOR before = SetCursor(LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW)));
    const HHOOK naming = SetWindowsHookExW(WH_CBT, NameAnswers, nullptr, GetCurrentThreadId());
    const int answer = MessageBoxOfTheWindow(title, text, MB_OKCANCEL);
    if (naming)
        UnhookWindowsHookEx(naming);
    SetCursor(before);
    return answer == IDOK;
}

// Runs `command`: no error may leave the window procedure, so it goes to the
// error box.
void ReportingErrors(const std::wstring& title, const std::function<void()>& command)
{
    try {
        command();
    } catch (const Exception& error) {
        ShowBox(title, ErrorBoxText(error), MB_ICONSTOP);
    } catch (const std::exception& error) {
        ShowBox(title, ErrorBoxText(error), MB_ICONSTOP);
    }
}

// Runs a command of the window as its work, the window answering the system
// meanwhile.
void RunCommand(const std::wstring& title, const std::function<void()>& command)
{
    ReportingErrors(title, [&] { RunShowingProgress(*form, title, command); });
}

} // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int)
{
    const std::wstring title = Wide(ApplicationTitle(Utf8(ExecutablePath())));
    SetMessagePresenter([&](const std::string& text) { OnWindowThread([&] { ShowBox(title, text, 0); }); });
    SetQuestionPresenter([&](const std::string& text) {
        bool yes = false;
        OnWindowThread([&] { yes = AskBox(title, text); });
        return yes;
    });
    // A folder or Anim.idx handed over by a drop on the program, "Open with"
    // or a shortcut; read from the wide command line, whatever the code page.
    const std::vector<std::string> arguments = Utf8Arguments(0, nullptr);
    // No console to write to: the help and the version come in a message box.
    if (const auto answer = AnswerWithoutWindow(arguments)) {
        ShowBox(title, AsParagraphs(*answer), MB_ICONINFORMATION);
        return 0;
    }
    std::optional<std::string> handedPlan;
    try {
        handedPlan = EnterStartFolder(arguments);
    } catch (const Exception& error) {
        ShowBox(title, ErrorBoxText(error), MB_ICONSTOP);
        return 2;
    }

    NativeForm window(Form1Description, instance, LoadIconW(instance, L"MAINICON"));
    form = &window;
    // The fields are read here, on the window's thread, before the work.
    window.OnClick("Button2", [&] {
        const std::string source = window.Text("SEdit");
        const std::string target = window.Text("DEdit");
        RunCommand(title, [&] { CopyBlock(source, target); });
    });
    const auto offerPlan = [&](const std::string& path) { RunCommand(title, [&] { OfferPlan(path); }); };
    window.AddMenuCommand(FreeNumbersMenuText, [&] {
        const std::string from = window.Text("DEdit");
        RunCommand(title, [&] { ShowFreeNumbers(from); });
    });
    window.AddMenuCommand(ApplyPlanMenuText, [&] {
        // Chosen with the arrow cursor, before the work's busy one.
        std::optional<std::string> path;
        ReportingErrors(title, [&] { path = ChoosePlanFile(window.Window()); });
        if (path)
            offerPlan(*path);
    });
    window.AddMenuCommand(RangeCopyMenuText, [&] {
        const std::string source = window.Text("SEdit");
        const std::string target = window.Text("DEdit");
        std::optional<std::int32_t> most;
        RunCommand(title, [&] { most = RangeCountRoom(source, target); });
        if (!most)
            return;
        const CountDialogTexts texts{RangeCountTitle, RangeCountQuestionText(*most), RangeCountAccept,
                                     RangeCountCancel, Utf8(title), TooManyBlocksText(*most)};
        if (const auto count = AskCount(window.Window(), texts, *most))
            RunCommand(title, [&] { CopyRange(source, target, *count); });
    });
    window.AddMenuCommand(UndoMenuText, [&] { RunCommand(title, UndoLastCopy); }, UndoOffered);
    window.OnDropFiles(
        [&](const std::vector<std::string>& paths) { RunCommand(title, [&] { OfferDroppedFiles(paths); }); });
    // A plan handed over is offered once the window is up.
    if (handedPlan)
        window.Later([&] { offerPlan(*handedPlan); });
    const int status = window.Run();
    form = nullptr;
    return status;
}
