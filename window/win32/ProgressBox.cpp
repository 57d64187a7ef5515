/*
 * Runs a piece of work while a small window and the taskbar button show how far it has come.
 * WorkProgress holds the figures and decides when the box is due; Box reads them on a timer and
 * passes a stop back to it. The work goes through the form's RunWork, whose loop on the window's
 * thread also delivers the box's timer messages. Each tick shows or hides the box, redraws it and
 * takes the input waiting for it. The box lives exactly as long as the run, so it is gone before a
 * closing message appears.
 */
#include "window/win32/ProgressBox.h"

#include "platform/ShowMessage.h"
#include "platform/windows/WideText.h"
#include "window/WorkProgress.h"
#include "window/win32/NativeForm.h"

#include <windows.h>

#include <commctrl.h>
#include <shobjidl.h>


namespace {

constexpr UINT DrawEvery = 50;  // milliseconds
constexpr UINT_PTR DrawTimer = 1;
constexpr int StageId = 100;
constexpr int BarId = 101;
constexpr int StopId = 102;
constexpr wchar_t ClassName[] = L"BrennvikWork";

// The taskbar button's progress, where the system offers it (Windows 7 on);
// absent elsewhere, and then nothing is shown there.
class TaskbarProgress {
public:
    TaskbarProgress()
    {
        // S_FALSE, for a thread where COM is already initialized, counts as success and needs its
        // own CoUninitialize. A failure, such as another threading model, must not be balanced by
        // one, so the result is kept.
        const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        initialized_ = SUCCEEDED(com);
        void* list = nullptr;
        if (SUCCEEDED(CoCreateInstance(CLSID_TaskbarList, nullptr, CLSCTX_INPROC_SERVER, IID_ITaskbarList3, &list)))
            list_ = static_cast<ITaskbarList3*>(list);
        // HrInit has to succeed before the other methods may be called. Otherwise the pointer is
        // dropped, and Show does nothing from then on.
        if (list_ && FAILED(list_->HrInit())) {
            list_->Release();
            list_ = nullptr;
        }
    }
    ~TaskbarProgress()
    {
        // The interface is released before CoUninitialize, which may unload the library that
        // implements it.
        if (list_)
            list_->Release();
        if (initialized_)
            CoUninitialize();
    }
    TaskbarProgress(const TaskbarProgress&) = delete;
    TaskbarProgress& operator=(const TaskbarProgress&) = delete;

    // None shown: TBPF_NOPROGRESS; busy with no figure: TBPF_INDETERMINATE.
    void Show(HWND window, TBPFLAG state, int thousandths)
    {
        if (!list_)
            return;
        list_->SetProgressState(window, state);
        // A value is set for the normal state alone: SetProgressValue would turn the indeterminate
        // state into a normal bar.
        if (state == TBPF_NORMAL)
            list_->SetProgressValue(window, static_cast<ULONGLONG>(thousandths), 1000);
    }

private:
    bool initialized_ = false;
    ITaskbarList3* list_ = nullptr;
};

// The box, made hidden beside the form's work: its timer, served by the
// form's work loop, shows it once due, draws it and takes its input.
class Box {
public:
    Box(NativeForm& form, const std::wstring& title, WorkProgress& progress) : form_(form), progress_(progress)
    {
        const HINSTANCE instance = GetModuleHandleW(nullptr);
        WNDCLASSEXW windowClass{};
        windowClass.cbSize = sizeof windowClass;
        windowClass.lpfnWndProc = Procedure;
        windowClass.hInstance = instance;
        windowClass.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
        windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
        windowClass.lpszClassName = ClassName;
        // The class stays registered after the box is gone. A later box's registration fails
        // because the name exists, and the window is then created from the first one, so the
        // result is not checked.
        RegisterClassExW(&windowClass);
        // The form's font, made for its scale.
        const WPARAM font = SendMessageW(form_.Control("Button2"), WM_GETFONT, 0, 0);
        const HDC screen = GetDC(nullptr);
        const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
        ReleaseDC(nullptr, screen);
        // Sizes are written for 96 dots per inch: at 144, a width of 360 becomes 540.
        const auto scale = [dpi](int value) { return MulDiv(value, dpi, 96); };
        RECT frame{0, 0, scale(360), scale(104)};
        const DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU;
        // Grows the client area to the whole window. Left and top become negative, so the size
        // below is taken as a difference.
        AdjustWindowRectEx(&frame, style, FALSE, WS_EX_DLGMODALFRAME);
        // Centred on the window that owns it.
        RECT owner{};
        GetWindowRect(form_.Window(), &owner);
        const int width = frame.right - frame.left;
        const int height = frame.bottom - frame.top;
        // Made without WS_VISIBLE, so it stays hidden until Tick finds it due. The last argument,
        // this, reaches Procedure in WM_NCCREATE.
        window_ = CreateWindowExW(WS_EX_DLGMODALFRAME, ClassName,
                                  Wide(WorkProgress::BoxTitle(Utf8(title))).c_str(), style,
                                  (owner.left + owner.right - width) / 2, (owner.top + owner.bottom - height) / 2,
                                  width, height, form_.Window(), nullptr, instance, this);
        // Each control at its place in the description's pixels: left, top,
        // width, height.
        static constexpr struct {
            const wchar_t* kind;
            DWORD style;
            int id;
            int at[4];
        } controls[] = {
            {L"STATIC", SS_LEFT | SS_NOPREFIX, StageId, {12, 12, 336, 20}},
            {PROGRESS_CLASSW, 0, BarId, {12, 38, 336, 18}},
            {L"BUTTON", WS_TABSTOP | BS_PUSHBUTTON, StopId, {240, 68, 108, 26}},
        };
        HWND made[3];
        const std::wstring stop = Wide(WorkProgress::StopText);
        for (int i = 0; i < 3; ++i) {
            const auto& control = controls[i];
            made[i] = CreateWindowExW(0, control.kind, i == 2 ? stop.c_str() : L"", WS_CHILD | WS_VISIBLE | control.style,
                                      scale(control.at[0]), scale(control.at[1]), scale(control.at[2]),
                                      scale(control.at[3]), window_,
                                      reinterpret_cast<HMENU>(static_cast<INT_PTR>(control.id)), instance, nullptr);
            SendMessageW(made[i], WM_SETFONT, font, FALSE);
        }
        stage_ = made[0];
        bar_ = made[1];
        stop_ = made[2];
        // The same scale as WorkProgress::Thousandths: 250 fills a quarter of the bar.
        SendMessageW(bar_, PBM_SETRANGE32, 0, 1000);
        SetTimer(window_, DrawTimer, DrawEvery, nullptr);
    }
    ~Box()
    {
        // Clears the form's taskbar button, which outlasts the box. The member taskbar_ is still
        // alive here, as members are destroyed after this body.
        taskbar_.Show(form_.Window(), TBPF_NOPROGRESS, 0);
        DestroyWindow(window_);
    }
    Box(const Box&) = delete;
    Box& operator=(const Box&) = delete;

private:
    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
    {
        if (message == WM_NCCREATE)
            SetWindowLongPtrW(window, GWLP_USERDATA,
                              reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams));
        auto* box = reinterpret_cast<Box*>(GetWindowLongPtrW(window, GWLP_USERDATA));
        // Messages sent before WM_NCCREATE, such as WM_GETMINMAXINFO, find no box stored yet.
        if (!box)
            return DefWindowProcW(window, message, wParam, lParam);
        switch (message) {
        case WM_TIMER:
            box->Tick();
            return 0;
        case WM_COMMAND:
            // The button, and Esc (IDCANCEL); Enter (IDOK) stops nothing.
            if (LOWORD(wParam) == StopId || LOWORD(wParam) == IDCANCEL)
                box->Stop();
            return 0;
        // Kept from DefWindowProcW, which would destroy the window while the timer's work still
        // uses it and its controls.
        case WM_CLOSE:
            box->Stop();
            return 0;
        default:
            return DefWindowProcW(window, message, wParam, lParam);
        }
    }

    void Stop()
    {
        progress_.Stop();
        // Draws at once, so that the button follows the stop without waiting for the next tick.
        Draw();
    }

    // The form's work loop leaves input queued: the box takes its own.
    void TakeInput()
    {
        MSG message;
        for (const auto& [first, last] : {std::pair{WM_KEYFIRST, WM_KEYLAST}, std::pair{WM_MOUSEFIRST, WM_MOUSELAST}}) {
            // The window filter takes in messages for its child controls too, and leaves the
            // form's input in the queue. IsDialogMessageW turns Esc into the IDCANCEL command and
            // moves the focus on Tab.
            while (PeekMessageW(&message, window_, first, last, PM_REMOVE)) {
                if (!IsDialogMessageW(window_, &message)) {
                    TranslateMessage(&message);
                    DispatchMessageW(&message);
                }
            }
        }
    }

    void Tick()
    {
        const bool due = progress_.BoxDue();
        // Acts on a change alone; setting the focus on every tick would keep pulling it back to
        // the button.
        if (due != static_cast<bool>(IsWindowVisible(window_))) {
            ShowWindow(window_, due ? SW_SHOW : SW_HIDE);
            if (due)
                SetFocus(stop_);
        }
        if (!due) {
            taskbar_.Show(form_.Window(), TBPF_NOPROGRESS, 0);
            return;
        }
        Draw();
        TakeInput();
    }

    void Draw()
    {
        SetWindowTextW(stage_, Wide(progress_.Text()).c_str());
        // Empty, with no figure yet.
        const int thousandths = progress_.Thousandths();
        // A negative figure means none is known: the bar stands at 0 while the taskbar button
        // shows the indeterminate state.
        SendMessageW(bar_, PBM_SETPOS, thousandths >= 0 ? thousandths : 0, 0);
        EnableWindow(stop_, !progress_.Stopping());
        taskbar_.Show(form_.Window(), thousandths >= 0 ? TBPF_NORMAL : TBPF_INDETERMINATE, thousandths);
    }

    NativeForm& form_;
    WorkProgress& progress_;
    TaskbarProgress taskbar_;
    HWND window_ = nullptr;
    HWND stage_ = nullptr;
    HWND bar_ = nullptr;
    HWND stop_ = nullptr;
};

} // namespace

void RunShowingProgress(NativeForm& form, const std::wstring& title, const std::function<void()>& work)
{
    // Declared before the box, which keeps a reference to it and must be destroyed first.
    WorkProgress progress;
    std::string said;
    {
        // The inner block ends the box before the message is shown; when the work throws,
        // unwinding removes the box as well.
        const Box box(form, title, progress);
        said = progress.Run(work, [&form](const std::function<void()>& run) { form.RunWork(run); });
    }
    if (!said.empty())
        ShowMessage(said);
}
