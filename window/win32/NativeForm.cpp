#include "window/win32/NativeForm.h"

#include "platform/windows/WideText.h"

#include <commctrl.h>
#include <shellapi.h>
#include <windowsx.h>

#include <algorithm>
#include <cwchar>
#include <exception>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace {

constexpr wchar_t ClassName[] = L"TForm1";
constexpr int FirstControlId = 100;
// Commands of the menus: below the system's own (0xF000 on), in steps of 16,
// whose low four bits the system menu keeps for itself.
constexpr UINT FirstCommandId = 0x100;
constexpr UINT CommandIdStep = 0x10;
constexpr DWORD FormStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
// WM_COPYGLOBALDATA, which carries a drop's files between processes; named
// by no header.
constexpr UINT CopyGlobalData = 0x0049;
// Posted to the window for the work that waits for its message loop.
constexpr UINT RunLaterMessage = WM_APP + 1;
// Sent to the window by its work's thread: a call to make on the window's.
constexpr UINT RunHereMessage = WM_APP + 2;

// Room a button's frame takes from its caption, at 96 dots per inch.
constexpr int ButtonPadding = 8;

// A user32 function of a later Windows than 7, looked up at run time so that
// the program still starts where it is missing; nullptr there.
template <class Function>
Function* LaterSystemFunction(const char* name)
{
    const HMODULE user32 = GetModuleHandleW(L"user32.dll");
    // Through the generic function pointer type, which converts to any other.
    const auto generic = reinterpret_cast<void (*)()>(user32 ? GetProcAddress(user32, name) : nullptr);
    return reinterpret_cast<Function*>(generic);
}

using GetDpiForWindowCall = UINT WINAPI(HWND);
using AdjustWindowRectExForDpiCall = BOOL WINAPI(RECT*, DWORD, BOOL, DWORD, UINT);

// The dots per inch of the monitor the window is on (Windows 10 1607 and
// later), or of the screen as a whole on older systems.
int DotsPerInch(HWND window)
{
    static const auto forWindow = LaterSystemFunction<GetDpiForWindowCall>("GetDpiForWindow");
    if (forWindow)
        return static_cast<int>(forWindow(window));
    HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    return dpi;
}

// The window's outer size for a client area, with the caption and border
// drawn at `dpi` where the system can say so.
SIZE FrameSize(int clientWidth, int clientHeight, int dpi)
{
    static const auto forDpi = LaterSystemFunction<AdjustWindowRectExForDpiCall>("AdjustWindowRectExForDpi");
    RECT frame{0, 0, clientWidth, clientHeight};
    if (forDpi)
        forDpi(&frame, FormStyle, FALSE, 0, static_cast<UINT>(dpi));
    else
        AdjustWindowRectEx(&frame, FormStyle, FALSE, 0);
    return {frame.right - frame.left, frame.bottom - frame.top};
}

// Whether every caption fits its control, scaled by `scale`, in `font`.
bool CaptionsFit(HFONT font, const FormDescription& description, const std::function<int(int)>& scale)
{
    HDC dc = GetDC(nullptr);
    const HGDIOBJ previous = SelectObject(dc, font);
    bool fit = true;
    for (const ControlDescription& control : description.controls) {
        if (control.kind == ControlKind::Edit)
            continue;
        const std::wstring text = Wide(control.text);
        SIZE size{};
        GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
        const int room = scale(control.kind == ControlKind::Button ? control.width - ButtonPadding : control.width);
        fit = fit && size.cx <= room;
    }
    SelectObject(dc, previous);
    ReleaseDC(nullptr, dc);
    return fit;
}

std::wstring FaceOf(HFONT font)
{
    wchar_t face[LF_FACESIZE] = {};
    HDC dc = GetDC(nullptr);
    const HGDIOBJ previous = SelectObject(dc, font);
    GetTextFaceW(dc, LF_FACESIZE, face);
    SelectObject(dc, previous);
    ReleaseDC(nullptr, dc);
    return face;
}

// The described face where the system has it, else the dialog font; at the
// described height scaled by `scale` or, where the face runs wider than the
// one the form was drawn with, at the largest height below it at which every
// caption fits.
HFONT MakeFont(const FormDescription& description, const std::function<int(int)>& scale)
{
    LOGFONTW look{};
    const std::wstring described = Wide(description.fontName);
    HFONT probe = CreateFontW(description.fontHeight, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                              OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_SWISS,
                              described.c_str());
    const bool present = FaceOf(probe) == described;
    DeleteObject(probe);
    if (present) {
        wcsncpy(look.lfFaceName, described.c_str(), LF_FACESIZE - 1);
        look.lfCharSet = DEFAULT_CHARSET;
        look.lfPitchAndFamily = DEFAULT_PITCH | FF_SWISS;
    } else {
        NONCLIENTMETRICSW metrics{};
        metrics.cbSize = sizeof metrics;
        SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
        look = metrics.lfMessageFont;
    }
    look.lfWeight = FW_NORMAL;
    HFONT font = nullptr;
    for (int height = scale(description.fontHeight); height <= scale(-6); ++height) {
        if (font)
            DeleteObject(font);
        look.lfHeight = height;
        font = CreateFontIndirectW(&look);
        if (CaptionsFit(font, description, scale))
            break;
    }
    return font;
}

// Made with no size: the form's layout places it.
HWND MakeControl(const ControlDescription& control, HWND parent, int id, HINSTANCE instance)
{
    const wchar_t* className = L"STATIC";
    DWORD style = WS_CHILD | WS_VISIBLE;
    DWORD extended = 0;
    switch (control.kind) {
    case ControlKind::Label:
        style |= SS_LEFTNOWORDWRAP | SS_NOPREFIX;
        break;
    case ControlKind::Edit:
        className = L"EDIT";
        style |= WS_TABSTOP | ES_AUTOHSCROLL;
        extended = WS_EX_CLIENTEDGE;
        break;
    case ControlKind::Button:
        className = L"BUTTON";
        // The default-button look and Enter come with the focus (see
        // ShowDefaultButton).
        style |= WS_TABSTOP | BS_PUSHBUTTON;
        break;
    }
    HWND handle = CreateWindowExW(extended, className, Wide(control.text).c_str(), style, 0, 0, 0, 0, parent,
                                  reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance, nullptr);
    if (control.kind == ControlKind::Edit)
        SendMessageW(handle, EM_SETLIMITTEXT, 0, 0);  // no limit beyond the system's
    return handle;
}

} // namespace

NativeForm::NativeForm(const FormDescription& description, HINSTANCE instance, HICON icon)
    : description_(description)
{
    // Buttons, fields and message boxes in the system's current look, as the
    // manifest asks for.
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);

    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = Procedure;
    windowClass.hInstance = instance;
    windowClass.hIcon = icon;
    windowClass.hIconSm = icon;
    windowClass.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    windowClass.lpszClassName = ClassName;
    RegisterClassExW(&windowClass);

    // Made where the form was designed, so that it takes the dots per inch
    // of the monitor there; the layout then scales it to them.
    window_ = CreateWindowExW(0, ClassName, Wide(description.caption).c_str(), FormStyle, description.left,
                              description.top, description.clientWidth, description.clientHeight, nullptr,
                              nullptr, instance, this);

    // Created in tab order: Tab follows the order in which controls were made.
    std::vector<const ControlDescription*> order;
    for (const ControlDescription& control : description.controls)
        order.push_back(&control);
    std::stable_sort(order.begin(), order.end(), [](const ControlDescription* a, const ControlDescription* b) {
        const auto key = [](const ControlDescription* c) { return c->tabOrder < 0 ? 1 << 30 : c->tabOrder; };
        return key(a) < key(b);
    });
    int id = FirstControlId;
    for (const ControlDescription* control : order)
        controls_[control->name] = {control, MakeControl(*control, window_, id++, instance)};

    const int dpi = DotsPerInch(window_);
    const SIZE frame = FrameSize(Scale(description.clientWidth, dpi), Scale(description.clientHeight, dpi), dpi);
    SetWindowPos(window_, nullptr, Scale(description.left, dpi), Scale(description.top, dpi), frame.cx, frame.cy,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    // Asked again: the scaled place may lie on another monitor.
    Layout(DotsPerInch(window_));
}

NativeForm::~NativeForm()
{
    if (window_)
        DestroyWindow(window_);
    if (font_)
        DeleteObject(font_);
}

int NativeForm::Scale(int value, int dpi) const
{
    return MulDiv(value, dpi, description_.pixelsPerInch);
}

void NativeForm::Layout(int dpi)
{
    const auto scale = [this, dpi](int value) { return Scale(value, dpi); };
    HFONT font = MakeFont(description_, scale);
    for (const auto& [name, control] : controls_) {
        const ControlDescription& described = *control.description;
        SetWindowPos(control.handle, nullptr, scale(described.left), scale(described.top), scale(described.width),
                     scale(described.height), SWP_NOZORDER | SWP_NOACTIVATE);
        SendMessageW(control.handle, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
    }
    if (font_)
        DeleteObject(font_);
    font_ = font;
}

void NativeForm::ShowDefaultButton()
{
    // As in a dialog box whose buttons are not defaults of their own: a push
    // button looks like the default one, and Enter presses it, only while it
    // has the keyboard focus. With the focus in a field, Enter does nothing.
    const HWND focus = GetFocus();
    for (const auto& [name, control] : controls_) {
        if (control.description->kind != ControlKind::Button)
            continue;
        const DWORD wanted = control.handle == focus ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON;
        if ((GetWindowLongW(control.handle, GWL_STYLE) & BS_TYPEMASK) != wanted)
            SendMessageW(control.handle, BM_SETSTYLE, wanted, TRUE);
    }
}

std::string NativeForm::Text(const char* control) const
{
    HWND handle = Control(control);
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(handle)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(GetWindowTextW(handle, text.data(), static_cast<int>(text.size()))));
    return Utf8(text);
}

void NativeForm::OnClick(const char* control, std::function<void()> handler)
{
    clicks_[GetDlgCtrlID(Control(control))] = std::move(handler);
}

UINT NativeForm::StateOf(const MenuCommand& command)
{
    return command.offered && !command.offered() ? MF_GRAYED : MF_ENABLED;
}

void NativeForm::AddMenuCommand(const std::string& text, std::function<void()> handler, std::function<bool()> offered)
{
    const UINT id = FirstCommandId + CommandIdStep * static_cast<UINT>(commands_.size());
    const MenuCommand& command = commands_[id] = {Wide(text), std::move(handler), std::move(offered)};
    HMENU system = GetSystemMenu(window_, FALSE);
    if (commands_.size() == 1)
        AppendMenuW(system, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(system, MF_STRING, id, command.text.c_str());
}

void NativeForm::ShowMenu(POINT at)
{
    if (at.x == -1 && at.y == -1) {
        // From the keyboard: below the focused control's left corner.
        RECT place{};
        GetWindowRect(GetFocus() ? GetFocus() : window_, &place);
        at = {place.left, place.bottom};
    }
    HMENU menu = CreatePopupMenu();
    for (const auto& [id, command] : commands_)
        AppendMenuW(menu, MF_STRING | StateOf(command), id, command.text.c_str());
    const auto chosen = static_cast<UINT>(
        TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_LEFTALIGN | TPM_TOPALIGN, at.x, at.y, 0, window_, nullptr));
    DestroyMenu(menu);
    // Run once the menu is gone, so that its messages stand alone.
    if (const auto command = commands_.find(chosen); command != commands_.end())
        command->second.handler();
}

void NativeForm::OnDropFiles(std::function<void(const std::vector<std::string>& paths)> handler)
{
    drops_ = std::move(handler);
    DragAcceptFiles(window_, TRUE);
    // Run as administrator (an Anim.idx under Program Files), the window
    // would take no drop from the shell, which runs with less: the messages
    // of a drop are let through.
    for (const UINT message : {static_cast<UINT>(WM_DROPFILES), static_cast<UINT>(WM_COPYDATA), CopyGlobalData})
        ChangeWindowMessageFilterEx(window_, message, MSGFLT_ALLOW, nullptr);
}

void NativeForm::Later(std::function<void()> handler)
{
    later_.push_back(std::move(handler));
    PostMessageW(window_, RunLaterMessage, 0, 0);
}

void NativeForm::RunWork(const std::function<void()>& work)
{
    if (working_) {
        work();
        return;
    }
    // The work's own thread, always joined, and what ends the window's wait
    // for it.
    class Worker {
    public:
        explicit Worker(const std::function<void()>& work) : done_(CreateEventW(nullptr, TRUE, FALSE, nullptr))
        {
            if (!done_)
                throw std::system_error(static_cast<int>(GetLastError()), std::system_category());
            thread_ = std::thread([this, &work] {
                try {
                    work();
                } catch (...) {
                    failure_ = std::current_exception();
                }
                SetEvent(done_);
            });
        }
        ~Worker()
        {
            thread_.join();
            CloseHandle(done_);
        }
        Worker(const Worker&) = delete;
        Worker& operator=(const Worker&) = delete;

        HANDLE Done() const { return done_; }
        std::exception_ptr Failure() const { return failure_; }

    private:
        HANDLE done_;
        std::exception_ptr failure_;
        std::thread thread_;
    };
    // Undone on every way out: what was put off then happens.
    class Working {
    public:
        explicit Working(NativeForm& form) : form_(form) { form_.working_ = true; }
        ~Working()
        {
            form_.working_ = false;
            for (; form_.laterPutOff_ > 0; --form_.laterPutOff_)
                PostMessageW(form_.window_, RunLaterMessage, 0, 0);
            if (std::exchange(form_.closeAsked_, false))
                PostMessageW(form_.window_, WM_CLOSE, 0, 0);
        }
        Working(const Working&) = delete;
        Working& operator=(const Working&) = delete;

    private:
        NativeForm& form_;
    };
    const Working working(*this);
    std::exception_ptr failure;
    {
        const Worker worker(work);
        const HANDLE done = worker.Done();
        std::optional<int> quit;
        // Woken by what the system sends or posts and by painting; input
        // stays queued, so the title bar's clicks are looked for now and
        // then.
        while (MsgWaitForMultipleObjectsEx(1, &done, 50, QS_SENDMESSAGE | QS_POSTMESSAGE | QS_TIMER | QS_PAINT, 0) !=
               WAIT_OBJECT_0) {
            if (!quit)
                quit = AnswerTheSystem();
        }
        if (quit)
            PostQuitMessage(*quit);
        failure = worker.Failure();
    }
    if (failure)
        std::rethrow_exception(failure);
}

void NativeForm::OnWindowThread(const std::function<void()>& call)
{
    if (!working_ || GetCurrentThreadId() == GetWindowThreadProcessId(window_, nullptr))
        call();
    else
        SendMessageW(window_, RunHereMessage, 0, reinterpret_cast<LPARAM>(&call));
}

std::optional<int> NativeForm::AnswerTheSystem()
{
    MSG message;
    // What the system and other programs send and post, timers and
    // painting; input stays queued.
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE | PM_QS_SENDMESSAGE | PM_QS_POSTMESSAGE | PM_QS_PAINT)) {
        if (message.message == WM_QUIT)
            return static_cast<int>(message.wParam);
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    // The title bar's and the frame's clicks: moved, minimized; a close
    // waits for the work's end.
    while (PeekMessageW(&message, window_, WM_NCMOUSEMOVE, WM_NCXBUTTONDBLCLK, PM_REMOVE))
        DispatchMessageW(&message);
    return std::nullopt;
}

int NativeForm::Run()
{
    ShowWindow(window_, SW_SHOWNORMAL);
    UpdateWindow(window_);
    // Focus to the first control in tab order, the first one made.
    focus_ = GetDlgItem(window_, FirstControlId);
    SetFocus(focus_);
    ShowDefaultButton();
    MSG message{};
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        // Tab, Enter and Space as in a dialog box.
        if (!IsDialogMessageW(window_, &message)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        ShowDefaultButton();
    }
    return static_cast<int>(message.wParam);
}

LRESULT CALLBACK NativeForm::Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NCCREATE) {
        const auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* form = reinterpret_cast<NativeForm*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (form && form->working_) {
        // During work: no second command, no drop; a close waits for the
        // work's end; the busy cursor stays.
        switch (message) {
        case WM_CLOSE:
            form->closeAsked_ = true;
            return 0;
        case WM_COMMAND:
        case WM_CONTEXTMENU:
            return 0;
        case WM_SYSCOMMAND:
            if (form->commands_.count(static_cast<UINT>(wParam & 0xFFF0)))
                return 0;
            break;
        case WM_DROPFILES:
            DragFinish(reinterpret_cast<HDROP>(wParam));
            return 0;
        case RunLaterMessage:
            ++form->laterPutOff_;
            return 0;
        case WM_SETCURSOR:
            SetCursor(LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_WAIT)));
            return TRUE;
        }
    }
    switch (message) {
    case WM_COMMAND:
        if (HIWORD(wParam) == BN_CLICKED && form) {
            const auto click = form->clicks_.find(LOWORD(wParam));
            if (click != form->clicks_.end())
                click->second();
            return 0;
        }
        break;
    case WM_CONTEXTMENU:
        // A right click, Shift+F10 or the Menu key on the window or its
        // button (which hands the request up); a field shows its own menu.
        // A right click outside the client area (the title bar) is the
        // system's: its menu of Move, Minimize and Close.
        if (form && !form->commands_.empty() &&
            ((GET_X_LPARAM(lParam) == -1 && GET_Y_LPARAM(lParam) == -1) ||
             SendMessageW(window, WM_NCHITTEST, 0, lParam) == HTCLIENT)) {
            form->ShowMenu({GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
            return 0;
        }
        break;
    case WM_INITMENUPOPUP:
        // The system menu about to open: its commands greyed as the
        // window's own menu greys them.
        if (form && HIWORD(lParam)) {
            for (const auto& [id, command] : form->commands_)
                EnableMenuItem(reinterpret_cast<HMENU>(wParam), id, MF_BYCOMMAND | StateOf(command));
        }
        break;
    case WM_SYSCOMMAND:
        if (form) {
            if (const auto command = form->commands_.find(static_cast<UINT>(wParam & 0xFFF0));
                command != form->commands_.end()) {
                command->second.handler();
                return 0;
            }
        }
        break;
    case WM_DROPFILES:
        if (form && form->drops_) {
            const auto drop = reinterpret_cast<HDROP>(wParam);
            std::vector<std::string> paths(DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0));
            for (UINT i = 0; i < paths.size(); ++i) {
                std::wstring path(DragQueryFileW(drop, i, nullptr, 0) + 1, L'\0');
                path.resize(DragQueryFileW(drop, i, path.data(), static_cast<UINT>(path.size())));
                paths[i] = Utf8(path);
            }
            // The drop's memory let go before the work, which may wait for
            // the user.
            DragFinish(drop);
            form->drops_(paths);
            return 0;
        }
        break;
    case RunHereMessage:
        (*reinterpret_cast<const std::function<void()>*>(lParam))();
        return 0;
    case RunLaterMessage:
        if (form && !form->later_.empty()) {
            const std::function<void()> handler = std::move(form->later_.front());
            form->later_.erase(form->later_.begin());
            handler();
            return 0;
        }
        break;
    case WM_ACTIVATE:
        // As a dialog box does: the control that had the keyboard focus when
        // the window was left gets it back when the window is active again.
        if (form) {
            if (LOWORD(wParam) == WA_INACTIVE)
                form->focus_ = GetFocus();
            else if (form->focus_)
                SetFocus(form->focus_);
            return 0;
        }
        break;
    case WM_DPICHANGED:
        // Moved to a monitor of another scale, or the scale was changed: the
        // form is laid out anew and takes the place the system suggests.
        if (form && !form->controls_.empty()) {
            form->Layout(HIWORD(wParam));
            const RECT* suggested = reinterpret_cast<const RECT*>(lParam);
            SetWindowPos(window, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                         suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
            return 0;
        }
        break;
    case WM_DESTROY:
        if (form)
            form->window_ = nullptr;
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}
