// Files dropped onto the form from the shell.

#include "window/win32/NativeForm.h"

#include "platform/windows/WideText.h"

#include <shellapi.h>

namespace {

// WM_COPYGLOBALDATA, which carries a drop's files between processes; named
// by no header.
constexpr UINT CopyGlobalData = 0x0049;

} // namespace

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

std::optional<LRESULT> NativeForm::DropMessage(UINT message, WPARAM wParam, LPARAM)
{
    if (message != WM_DROPFILES || !drops_)
        return std::nullopt;
    const auto drop = reinterpret_cast<HDROP>(wParam);
    std::vector<std::string> paths(DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0));
    for (UINT i = 0; i < paths.size(); ++i) {
        std::wstring path(DragQueryFileW(drop, i, nullptr, 0) + 1, L'\0');
        path.resize(DragQueryFileW(drop, i, path.data(), static_cast<UINT>(path.size())));
        paths[i] = Utf8(path);
    }
    // The drop's memory let go before the work, which may wait for the
    // user.
    DragFinish(drop);
    if (working_) {
        // Let go just before the work began, while the window still took
        // drops: handled once the work has ended, as a run of Later.
        later_.push_back([this, paths] { drops_(paths); });
        ++laterPutOff_;
    } else {
        drops_(paths);
    }
    return 0;
}
