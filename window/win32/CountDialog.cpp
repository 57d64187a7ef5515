/*
 * Asks for a whole number from 1 to a given most in a modal dialog whose template is built in
 * memory. AskCount lays out the controls with DialogTemplate and passes an Asking through the
 * dialog's creation parameter; CountProcedure keeps its address in the dialog's user data and
 * writes the count there once the text passes its checks. A refused entry leaves the dialog open,
 * with the text selected for another try.
 */
#include "window/win32/CountDialog.h"

#include "platform/windows/WideText.h"

#include <commctrl.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace {

constexpr int NumberField = 100;
constexpr int NumberSpin = 101;

// A dialog template in memory: the words of DLGTEMPLATE and its
// DLGITEMTEMPLATEs, each item on a DWORD boundary.
class DialogTemplate {
public:
    // `items` must equal the number of AddItem calls that follow, as the system reads that many
    // items from the template. The order of the words is fixed by the DLGTEMPLATE layout.
    DialogTemplate(const std::wstring& title, short width, short height, int items)
    {
        const DWORD style = DS_MODALFRAME | DS_SETFONT | DS_CENTER | WS_POPUP | WS_CAPTION | WS_SYSMENU;
        AddDword(style);
        AddDword(0);
        words_.push_back(static_cast<WORD>(items));
        for (const short value : {short{0}, short{0}, width, height})
            words_.push_back(static_cast<WORD>(value));
        words_.push_back(0);  // no menu
        words_.push_back(0);  // the dialog class
        AddText(title);
        // The system's message font, as the message boxes use it.
        NONCLIENTMETRICSW metrics{};
        metrics.cbSize = sizeof metrics;
        // DS_SETFONT makes the system expect a point size and a face name right after the title.
        SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
        HDC screen = GetDC(nullptr);
        const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
        ReleaseDC(nullptr, screen);
        const LONG pixels = metrics.lfMessageFont.lfHeight;
        // A height of -12 pixels at 96 dots per inch gives 12 * 72 / 96 = 9 points.
        words_.push_back(static_cast<WORD>(MulDiv(pixels < 0 ? -pixels : pixels, 72, dpi)));  // in points
        AddText(metrics.lfMessageFont.lfFaceName);
    }

    void AddItem(const wchar_t* className, const std::wstring& text, DWORD style, short x, short y, short width,
                 short height, int id)
    {
        // Words are 16 bits, so an odd count means the next item would start off a DWORD boundary:
        // after 27 words, one zero is added and the item starts at word 28.
        if (words_.size() % 2 != 0)
            words_.push_back(0);
        AddDword(WS_CHILD | WS_VISIBLE | style);
        AddDword(0);
        for (const short value : {x, y, width, height})
            words_.push_back(static_cast<WORD>(value));
        words_.push_back(static_cast<WORD>(id));
        AddText(className);
        AddText(text);
        words_.push_back(0);  // no creation data
    }

    // Points into words_, so it holds only until the next AddItem and while this object lives.
    const DLGTEMPLATE* Get() const { return reinterpret_cast<const DLGTEMPLATE*>(words_.data()); }

private:
    void AddDword(DWORD value)
    {
        // The low word goes first, as a DWORD lies in memory on Windows.
        words_.push_back(LOWORD(value));
        words_.push_back(HIWORD(value));
    }
    void AddText(const std::wstring& text)
    {
        words_.insert(words_.end(), text.begin(), text.end());
        words_.push_back(0);
    }

    std::vector<WORD> words_;
};

// Lives on AskCount's stack for as long as the modal dialog runs. `count` stays 0 until an entry
// is accepted.
struct Asking {
    const CountDialogTexts& texts;
    std::int32_t most;
    std::int32_t count = 0;
};

INT_PTR CALLBACK CountProcedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Null for messages that come before WM_INITDIALOG; only the OK branch, which comes later,
    // reads through it.
    auto* asking = reinterpret_cast<Asking*>(GetWindowLongPtrW(dialog, DWLP_USER));
    switch (message) {
    case WM_INITDIALOG: {
        SetWindowLongPtrW(dialog, DWLP_USER, lParam);
        asking = reinterpret_cast<Asking*>(lParam);
        const HWND spin = GetDlgItem(dialog, NumberSpin);
        SendMessageW(spin, UDM_SETRANGE32, 1, static_cast<LPARAM>(asking->most));
        // UDS_SETBUDDYINT makes the spin control write this 1 into the field, which is then
        // selected whole so that typing replaces it.
        SendMessageW(spin, UDM_SETPOS32, 0, 1);
        const HWND field = GetDlgItem(dialog, NumberField);
        SetFocus(field);
        SendMessageW(field, EM_SETSEL, 0, -1);
        // FALSE tells the system that the focus has been set here; TRUE would let it choose the
        // control itself.
        return FALSE;
    }
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK) {
            // ES_NUMBER keeps out what is typed, not what is pasted
            // ("1 000", "3abc"): the whole text must be digits. A number too
            // large to read is above the most too.
            const HWND field = GetDlgItem(dialog, NumberField);
            // One place more than the length, for the terminator that GetWindowTextW writes; the
            // resize to the returned length drops it again.
            std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(field)) + 1, L'\0');
            text.resize(static_cast<std::size_t>(GetWindowTextW(field, text.data(), static_cast<int>(text.size()))));
            const bool digits =
                !text.empty() && std::all_of(text.begin(), text.end(), [](wchar_t c) { return c >= L'0' && c <= L'9'; });
            std::int64_t count = 0;
            // Held at one above the most, so that a long row of digits cannot overflow. With a
            // most of 50, "1200" goes 1, 12, 51, 51 and is refused as too many, while "007" gives
            // 7. The sum is made in 64 bits, as the most may be the largest 32-bit number.
            for (const wchar_t digit : digits ? text : std::wstring())
                count = std::min<std::int64_t>(count * 10 + (digit - L'0'), std::int64_t(asking->most) + 1);
            const bool tooMany = digits && count > asking->most;
            // Empty text, other characters and zero get only a beep; the message is for a number
            // above the most.
            if (!digits || tooMany || count < 1) {
                if (tooMany)
                    MessageBoxW(dialog, Wide(asking->texts.tooMany).c_str(), Wide(asking->texts.refusalCaption).c_str(),
                                MB_OK);
                else
                    MessageBeep(MB_ICONWARNING);
                SetFocus(field);
                SendMessageW(field, EM_SETSEL, 0, -1);
                return TRUE;
            }
            asking->count = static_cast<std::int32_t>(count);
            EndDialog(dialog, IDOK);
            return TRUE;
        }
        // Esc and the title bar's close button arrive here too, as the dialog manager turns both
        // into IDCANCEL.
        if (LOWORD(wParam) == IDCANCEL) {
            EndDialog(dialog, IDCANCEL);
            return TRUE;
        }
        break;
    }
    return FALSE;
}

} // namespace

std::optional<std::int32_t> AskCount(HWND owner, const CountDialogTexts& texts, std::int32_t most)
{
    // Registers the spin control's class; without it the dialog holding that control could not be
    // created.
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_UPDOWN_CLASS};
    InitCommonControlsEx(&controls);
    DialogTemplate form(Wide(texts.title), 200, 72, 5);
    form.AddItem(L"STATIC", Wide(texts.question), SS_LEFT, 7, 7, 186, 18, -1);
    form.AddItem(L"EDIT", L"", WS_TABSTOP | WS_BORDER | ES_NUMBER | ES_AUTOHSCROLL, 7, 29, 70, 14, NumberField);
    // Must come right after the edit field: UDS_AUTOBUDDY takes the control before it as its
    // partner. UDS_NOTHOUSANDS keeps separators out of the numbers it writes, which the digits
    // check would refuse.
    form.AddItem(UPDOWN_CLASSW, L"",
                 UDS_AUTOBUDDY | UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_ARROWKEYS | UDS_NOTHOUSANDS, 0, 0, 0, 0,
                 NumberSpin);
    form.AddItem(L"BUTTON", Wide(texts.accept), WS_TABSTOP | BS_DEFPUSHBUTTON, 89, 51, 50, 14, IDOK);
    form.AddItem(L"BUTTON", Wide(texts.cancel), WS_TABSTOP | BS_PUSHBUTTON, 143, 51, 50, 14, IDCANCEL);
    Asking asking{texts, most};
    const INT_PTR answer = DialogBoxIndirectParamW(GetModuleHandleW(nullptr), form.Get(), owner, CountProcedure,
                                                   reinterpret_cast<LPARAM>(&asking));
    // A dialog that could not be opened does not return IDOK either, and so gives no count, as a
    // cancel does.
    if (answer != IDOK)
        return std::nullopt;
    return asking.count;
}
