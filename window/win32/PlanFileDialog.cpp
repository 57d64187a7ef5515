#include "window/win32/PlanFileDialog.h"

#include "platform/windows/WideText.h"

#include <commdlg.h>

#include <vector>

std::optional<std::string> ChoosePlanFile(HWND owner)
{
    std::wstring folder(GetCurrentDirectoryW(0, nullptr), L'\0');
    folder.resize(GetCurrentDirectoryW(static_cast<DWORD>(folder.size()), folder.data()));
    // Room for the longest path the system takes.
    std::vector<wchar_t> path(32768, L'\0');
    static constexpr wchar_t Filter[] = L"Планы (*.txt, *.plan)\0*.txt;*.plan\0Все файлы (*.*)\0*.*\0";
    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = owner;
    dialog.lpstrFilter = Filter;
    dialog.lpstrFile = path.data();
    dialog.nMaxFile = static_cast<DWORD>(path.size());
    dialog.lpstrInitialDir = folder.c_str();
    dialog.lpstrTitle = L"Применить план";
    // The working folder names the Anim.idx the window works on: the dialog
    // must not move it.
    dialog.Flags = OFN_EXPLORER | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_NOCHANGEDIR;
    if (!GetOpenFileNameW(&dialog))
        return std::nullopt;
    return Utf8(path.data());
}
