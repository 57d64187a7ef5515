/*
 * Asks the user for a plan file through the common open-file dialog and turns the outcome into a
 * UTF-8 path, an empty optional or an exception. ChoosePlanFile fills the dialog's structure and
 * hands it to `show`, which by default is SystemOpenFileDialog; another callable can stand in for
 * it. The DialogOutcome that comes back decides the result, and a nonzero error is worded by
 * DialogFailureReason.
 */
#include "window/win32/PlanFileDialog.h"

#include "platform/windows/WideText.h"

#include <cderr.h>

#include <cstdio>
#include <vector>

namespace {

std::wstring CurrentFolder()
{
    // With no buffer the call returns the size needed, terminating null included; the second call
    // returns the length without it. For C:\Work that is 8, then 7, so the resize drops the null.
    std::wstring folder(GetCurrentDirectoryW(0, nullptr), L'\0');
    folder.resize(GetCurrentDirectoryW(static_cast<DWORD>(folder.size()), folder.data()));
    return folder;
}

// Puts the process's current folder back on every way out: with it, every
// copy and undo finds its Anim.idx.
class CurrentFolderKept {
public:
    CurrentFolderKept() : folder_(CurrentFolder()) {}
    ~CurrentFolderKept() { SetCurrentDirectoryW(folder_.c_str()); }
    CurrentFolderKept(const CurrentFolderKept&) = delete;
    CurrentFolderKept& operator=(const CurrentFolderKept&) = delete;

    const std::wstring& Folder() const { return folder_; }

private:
    std::wstring folder_;
};

// Why the dialog failed, in the window's language.
std::string DialogFailureReason(DWORD error)
{
    switch (error) {
    case CDERR_MEMALLOCFAILURE:
    case CDERR_MEMLOCKFAILURE:
        return "не хватило памяти";
    case FNERR_BUFFERTOOSMALL:
        return "путь к файлу слишком длинный";
    case FNERR_INVALIDFILENAME:
        return "имя файла недопустимо";
    default:
        char code[32];
        // At least four hex digits, zero-padded: error 2 reads 0x0002.
        std::snprintf(code, sizeof code, "0x%04lX", static_cast<unsigned long>(error));
        return std::string("ошибка системы ") + code;
    }
}

} // namespace

DialogOutcome SystemOpenFileDialog(OPENFILENAMEW& dialog)
{
    if (GetOpenFileNameW(&dialog))
        return {true, 0};
    return {false, CommDlgExtendedError()};
}

std::optional<std::string> ChoosePlanFile(HWND owner, const OpenFileDialog& show)
{
    // Must outlive the call to `show`, since lpstrInitialDir points into its string.
    const CurrentFolderKept kept;
    // Room for the longest path the system takes.
    std::vector<wchar_t> path(32768, L'\0');
    // Pairs of label and pattern, each ended by a null; the literal's own terminator adds the
    // second null that closes the list.
    static constexpr wchar_t Filter[] = L"Планы (*.txt, *.plan)\0*.txt;*.plan\0Все файлы (*.*)\0*.*\0";
    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = owner;
    dialog.lpstrFilter = Filter;
    dialog.lpstrFile = path.data();
    dialog.nMaxFile = static_cast<DWORD>(path.size());
    dialog.lpstrInitialDir = kept.Folder().c_str();
    dialog.lpstrTitle = L"Применить план";
    // Asked for, though the system's open dialog may not heed it.
    dialog.Flags = OFN_EXPLORER | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_NOCHANGEDIR;
    const DialogOutcome outcome = show(dialog);
    // The conversion stops at the first null, so the unused rest of the buffer is left out.
    if (outcome.chosen)
        return Utf8(path.data());
    if (outcome.error != 0)
        throw EDialogError("Не удалось открыть окно выбора плана: " + DialogFailureReason(outcome.error) + ".");
    return std::nullopt;
}
