// The form's menus: its own, opened by a right click or the keyboard, and
// its commands at the end of the system menu.

#include "window/win32/NativeForm.h"

#include "platform/windows/WideText.h"

#include <windowsx.h>

namespace {

// Commands of the menus: below the system's own (0xF000 on), in steps of 16,
// whose low four bits the system menu keeps for itself.
constexpr UINT FirstCommandId = 0x100;
constexpr UINT CommandIdStep = 0x10;

} // namespace

UINT NativeForm::StateOf(const MenuCommand& command)
{
    if (working_)
        return MF_GRAYED;
    if (!command.offered)
        return MF_ENABLED;
    // Asked as work: the look may open the file and put back a copy cut
    // off there.
    bool offered = true;
    RunWork([&] { offered = command.offered(); });
    return offered ? MF_ENABLED : MF_GRAYED;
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

std::optional<LRESULT> NativeForm::MenuMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CONTEXTMENU:
        // None during work. A right click, Shift+F10 or the Menu key on the
        // window or its button (which hands the request up); a field shows
        // its own menu. A right click outside the client area (the title
        // bar) is the system's: its menu of Move, Minimize and Close.
        if (working_)
            return 0;
        if (!commands_.empty() && ((GET_X_LPARAM(lParam) == -1 && GET_Y_LPARAM(lParam) == -1) ||
                                   SendMessageW(window_, WM_NCHITTEST, 0, lParam) == HTCLIENT)) {
            ShowMenu({GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
            return 0;
        }
        break;
    case WM_INITMENUPOPUP:
        // The system menu about to open (from the title bar during work
        // too): its commands greyed as the window's own menu greys them.
        if (HIWORD(lParam)) {
            for (const auto& [id, command] : commands_)
                EnableMenuItem(reinterpret_cast<HMENU>(wParam), id, MF_BYCOMMAND | StateOf(command));
        }
        break;
    case WM_SYSCOMMAND:
        if (const auto command = commands_.find(static_cast<UINT>(wParam & 0xFFF0)); command != commands_.end()) {
            if (!working_)
                command->second.handler();
            return 0;
        }
        break;
    }
    return std::nullopt;
}
