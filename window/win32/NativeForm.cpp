#include "window/win32/NativeForm.h"

#include "platform/windows/WideText.h"

#include <algorithm>
#include <cwchar>
#include <vector>

namespace {

constexpr wchar_t ClassName[] = L"TForm1";
constexpr int FirstControlId = 100;
constexpr DWORD FormStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;

// Room a button's frame takes from its caption.
constexpr int ButtonPadding = 8;

// Whether every caption fits its control in `font`.
bool CaptionsFit(HFONT font, const FormDescription& description)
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
        const int room = control.kind == ControlKind::Button ? control.width - ButtonPadding : control.width;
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
// described height or, where the face runs wider than the one the form was
// drawn with, at the largest height below it at which every caption fits.
HFONT MakeFont(const FormDescription& description)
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
    for (int height = description.fontHeight; height <= -6; ++height) {
        if (font)
            DeleteObject(font);
        look.lfHeight = height;
        font = CreateFontIndirectW(&look);
        if (CaptionsFit(font, description))
            break;
    }
    return font;
}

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
        // The default-button style makes Enter press it while it has focus.
        style |= WS_TABSTOP | BS_DEFPUSHBUTTON;
        break;
    }
    HWND handle = CreateWindowExW(extended, className, Wide(control.text).c_str(), style, control.left, control.top,
                                  control.width, control.height, parent,
                                  reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance, nullptr);
    if (control.kind == ControlKind::Edit)
        SendMessageW(handle, EM_SETLIMITTEXT, 0, 0);  // no limit beyond the system's
    return handle;
}

} // namespace

NativeForm::NativeForm(const FormDescription& description, HINSTANCE instance, HICON icon)
{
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

    RECT frame{0, 0, description.clientWidth, description.clientHeight};
    AdjustWindowRectEx(&frame, FormStyle, FALSE, 0);
    window_ = CreateWindowExW(0, ClassName, Wide(description.caption).c_str(), FormStyle, description.left,
                              description.top, frame.right - frame.left, frame.bottom - frame.top, nullptr, nullptr,
                              instance, this);
    font_ = MakeFont(description);

    // Created in tab order: Tab follows the order in which controls were made.
    std::vector<const ControlDescription*> order;
    for (const ControlDescription& control : description.controls)
        order.push_back(&control);
    std::stable_sort(order.begin(), order.end(), [](const ControlDescription* a, const ControlDescription* b) {
        const auto key = [](const ControlDescription* c) { return c->tabOrder < 0 ? 1 << 30 : c->tabOrder; };
        return key(a) < key(b);
    });
    int id = FirstControlId;
    for (const ControlDescription* control : order) {
        HWND handle = MakeControl(*control, window_, id++, instance);
        SendMessageW(handle, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
        controls_[control->name] = handle;
    }
}

NativeForm::~NativeForm()
{
    if (window_)
        DestroyWindow(window_);
    DeleteObject(font_);
}

std::string NativeForm::Text(const char* control) const
{
    HWND handle = controls_.at(control);
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(handle)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(GetWindowTextW(handle, text.data(), static_cast<int>(text.size()))));
    return Utf8(text);
}

void NativeForm::OnClick(const char* control, std::function<void()> handler)
{
    clicks_[GetDlgCtrlID(controls_.at(control))] = std::move(handler);
}

int NativeForm::Run()
{
    ShowWindow(window_, SW_SHOWNORMAL);
    UpdateWindow(window_);
    // Focus to the first control in tab order, the first one made.
    focus_ = GetDlgItem(window_, FirstControlId);
    SetFocus(focus_);
    MSG message{};
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        // Tab, Enter and Space as in a dialog box.
        if (!IsDialogMessageW(window_, &message)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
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
    case WM_DESTROY:
        if (form)
            form->window_ = nullptr;
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}
