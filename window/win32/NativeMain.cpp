// Start-up of the native Windows program: the application title, the message
// windows, the form and its message loop.

#include "index/CopyBlock.h"
#include "platform/Exception.h"
#include "platform/ShowMessage.h"
#include "window/Unit1Description.h"
#include "window/win32/NativeForm.h"
#include "platform/windows/WideText.h"

#include <windows.h>

namespace {

// The executable's name without its folder, cut at its first ".", every
// character after the first in lower case: "Brennvik" for Brennvik.exe.
std::wstring ApplicationTitle()
{
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring name = path;
    name = name.substr(name.find_last_of(L"\\/") + 1);
    name = name.substr(0, name.find(L'.'));
    if (name.size() > 1)
        CharLowerBuffW(name.data() + 1, static_cast<DWORD>(name.size() - 1));
    return name;
}

// Modal to every window of the program, centred on the screen, OK both the
// default and the cancel button.
void ShowBox(const std::wstring& title, const std::string& text, UINT icon)
{
    MessageBoxW(nullptr, Wide(text).c_str(), title.c_str(), MB_OK | MB_TASKMODAL | icon);
}

} // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int)
{
    const std::wstring title = ApplicationTitle();
    SetMessagePresenter([&](const std::string& text) { ShowBox(title, text, 0); });

    NativeForm form(Form1Description, instance, LoadIconW(instance, L"MAINICON"));
    form.OnClick("Button2", [&] {
        // No error may leave the window procedure: it goes to the error box.
        try {
            CopyBlock(form.Text("SEdit"), form.Text("DEdit"));
        } catch (const Exception& error) {
            ShowBox(title, ErrorBoxText(error), MB_ICONSTOP);
        } catch (const std::exception& error) {
            ShowBox(title, error.what(), MB_ICONSTOP);
        }
    });
    return form.Run();
}
