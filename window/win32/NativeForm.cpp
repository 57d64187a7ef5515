#include "window/win32/NativeForm.h"

#include "platform/windows/WideText.h"

#include <commctrl.h>

#include <algorithm>
#include <cwchar>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr wchar_t ClassName[] = L"TForm1";
constexpr int FirstControlId = 100;
constexpr DWORD FormStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;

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

    // Made in tab order, which Tab follows; each label just before the field
    // it names, whose name a screen reader takes from the label made before
    // it. A label takes no tab stop, so that the order of the stops stays.
    std::vector<const ControlDescription*> order;
    for (const ControlDescription& control : description.controls) {
        if (control.tabOrder >= 0)
            order.push_back(&control);
    }
    std::stable_sort(order.begin(), order.end(),
                     [](const ControlDescription* a, const ControlDescription* b) { return a->tabOrder < b->tabOrder; });
    for (const ControlDescription& label : description.controls) {
        if (label.tabOrder >= 0)
            continue;
        const auto field = std::find_if(order.begin(), order.end(), [&label](const ControlDescription* c) {
            return label.focusControl && std::string(label.focusControl) == c->name;
        });
        order.insert(field, &label);
    }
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

int NativeForm::Run()
{
    ShowWindow(window_, SW_SHOWNORMAL);
    UpdateWindow(window_);
    // Focus to the first control in tab order.
    focus_ = GetNextDlgTabItem(window_, nullptr, FALSE);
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
        DoWhatWasPutOff();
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
    if (form) {
        for (const auto part : {&NativeForm::WorkMessage, &NativeForm::MenuMessage, &NativeForm::DropMessage}) {
            if (const std::optional<LRESULT> handled = (form->*part)(message, wParam, lParam))
                return *handled;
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
