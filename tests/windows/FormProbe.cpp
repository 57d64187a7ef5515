// Looks at the running Brennvik window from outside, as a second program,
// and prints what it finds, one fact a line, for the window test scripts:
//   form-probe layout          "dpi N", "client W H", then per control
//                              "CLASS LEFT TOP WIDTH HEIGHT TEXT"
//   form-probe default-button  "default" or "plain": the button's look
//   form-probe message TITLE   the text of the message box captioned TITLE
//   form-probe box TITLE       of that box: "owner CLASS" (or "owner none"),
//                              then "button TEXT" per button
//   form-probe answers MS      asks the window WM_NULL every 100 ms for MS
//                              milliseconds, allowing each a minute (a
//                              bound on a hang): "unanswered N", "slowest MS"
//   form-probe during-work FILE quit|close|query-end|end-session
//                              waits until the window's work holds FILE,
//                              posts WM_QUIT or WM_CLOSE, or sends
//                              WM_QUERYENDSESSION ("answer N") or
//                              WM_ENDSESSION; then "held" if FILE is still
//                              held, else "free"
//   form-probe code-page       the console's output code page
//   form-probe clipboard TEXT  puts TEXT on the clipboard, for a paste
//   form-probe version FILE    the version information of FILE, "NAME=VALUE"
//   form-probe manifest FILE   the application manifest of FILE
//   form-probe hold FILE MS [delete]
//                              opens FILE as a scanner or indexer would,
//                              sharing reads and writes (and removal with
//                              "delete"), prints "held", keeps it MS
//                              milliseconds and closes it
// Exits 1 when the window or resource is not there.

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

std::string Narrow(const std::wstring& wide)
{
    if (wide.empty())
        return {};
    std::string narrow(static_cast<std::size_t>(WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr)), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), narrow.data(), static_cast<int>(narrow.size()), nullptr, nullptr);
    return narrow;
}

std::wstring Widen(const char* narrow)
{
    std::wstring wide(static_cast<std::size_t>(MultiByteToWideChar(CP_UTF8, 0, narrow, -1, nullptr, 0)), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, narrow, -1, wide.data(), static_cast<int>(wide.size()));
    wide.resize(wide.size() - 1);
    return wide;
}

std::wstring TextOf(HWND window)
{
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
    return text;
}

std::wstring ClassOf(HWND window)
{
    wchar_t name[64] = {};
    GetClassNameW(window, name, 64);
    return name;
}

BOOL CALLBACK AddControl(HWND child, LPARAM list)
{
    reinterpret_cast<std::vector<HWND>*>(list)->push_back(child);
    return TRUE;
}

std::vector<HWND> Controls(HWND form)
{
    std::vector<HWND> controls;
    EnumChildWindows(form, AddControl, reinterpret_cast<LPARAM>(&controls));
    return controls;
}

int Layout(HWND form)
{
    using GetDpiForWindowCall = UINT WINAPI(HWND);
    const auto dpiForWindow = reinterpret_cast<GetDpiForWindowCall*>(
        reinterpret_cast<void (*)()>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "GetDpiForWindow")));
    std::printf("dpi %u\n", dpiForWindow ? dpiForWindow(form) : 0u);
    RECT client{};
    GetClientRect(form, &client);
    std::printf("client %ld %ld\n", client.right, client.bottom);
    for (HWND control : Controls(form)) {
        RECT box{};
        GetWindowRect(control, &box);
        MapWindowPoints(nullptr, form, reinterpret_cast<POINT*>(&box), 2);
        std::printf("%s %ld %ld %ld %ld %s\n", Narrow(ClassOf(control)).c_str(), box.left, box.top,
                    box.right - box.left, box.bottom - box.top, Narrow(TextOf(control)).c_str());
    }
    return 0;
}

// How the window answers another program meanwhile, as Windows asks it to
// tell a window that does not answer.
int Answers(HWND form, DWORD milliseconds)
{
    const ULONGLONG end = GetTickCount64() + milliseconds;
    int unanswered = 0;
    ULONGLONG slowest = 0;
    while (GetTickCount64() < end) {
        const ULONGLONG asked = GetTickCount64();
        DWORD_PTR result = 0;
        if (!SendMessageTimeoutW(form, WM_NULL, 0, 0, SMTO_BLOCK, 60000, &result))
            ++unanswered;
        slowest = std::max(slowest, GetTickCount64() - asked);
        Sleep(100);
    }
    std::printf("unanswered %d\nslowest %llu\n", unanswered, slowest);
    return 0;
}

// Whether the work holds `file`: it keeps others from writing to it.
bool Held(const std::wstring& file)
{
    const HANDLE handle = CreateFileW(file.c_str(), GENERIC_READ | GENERIC_WRITE,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return GetLastError() == ERROR_SHARING_VIOLATION;
    CloseHandle(handle);
    return false;
}

int DuringWork(HWND form, const std::wstring& file, const std::string& what)
{
    // A few minutes bound a hang only.
    for (int i = 0; i < 12000 && !Held(file); ++i)
        Sleep(10);
    if (!Held(file))
        return 1;
    DWORD_PTR answer = 0;
    if (what == "quit")
        PostThreadMessageW(GetWindowThreadProcessId(form, nullptr), WM_QUIT, 0, 0);
    else if (what == "close")
        PostMessageW(form, WM_CLOSE, 0, 0);
    else if (what == "query-end") {
        SendMessageTimeoutW(form, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF, SMTO_BLOCK, 60000, &answer);
        std::printf("answer %d\n", static_cast<int>(answer));
    } else if (what == "end-session")
        SendMessageTimeoutW(form, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF, SMTO_BLOCK, 300000, &answer);
    else
        return 2;
    std::printf("%s\n", Held(file) ? "held" : "free");
    return 0;
}

int DefaultButton(HWND form)
{
    for (HWND control : Controls(form)) {
        if (_wcsicmp(ClassOf(control).c_str(), L"Button") == 0) {
            const bool isDefault = (GetWindowLongW(control, GWL_STYLE) & BS_TYPEMASK) == BS_DEFPUSHBUTTON;
            std::printf("%s\n", isDefault ? "default" : "plain");
            return 0;
        }
    }
    return 1;
}

// A message box is a dialog whose text stands in a static control.
int Message(const std::wstring& title)
{
    HWND box = FindWindowW(L"#32770", title.c_str());
    if (!box)
        return 1;
    for (HWND control : Controls(box)) {
        const std::wstring text = TextOf(control);
        if (_wcsicmp(ClassOf(control).c_str(), L"Static") == 0 && !text.empty())
            std::printf("%s\n", Narrow(text).c_str());
    }
    return 0;
}

// Which window owns the message box, and what its buttons say.
int Box(const std::wstring& title)
{
    HWND box = FindWindowW(L"#32770", title.c_str());
    if (!box)
        return 1;
    const HWND owner = GetWindow(box, GW_OWNER);
    std::printf("owner %s\n", owner ? Narrow(ClassOf(owner)).c_str() : "none");
    for (HWND control : Controls(box)) {
        if (_wcsicmp(ClassOf(control).c_str(), L"Button") == 0)
            std::printf("button %s\n", Narrow(TextOf(control)).c_str());
    }
    return 0;
}

int Hold(const std::wstring& file, DWORD milliseconds, bool shareDelete)
{
    const HANDLE held = CreateFileW(file.c_str(), GENERIC_READ,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | (shareDelete ? FILE_SHARE_DELETE : 0), nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (held == INVALID_HANDLE_VALUE)
        return 1;
    std::printf("held\n");
    std::fflush(stdout);
    Sleep(milliseconds);
    CloseHandle(held);
    return 0;
}

int Version(const std::wstring& file)
{
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(file.c_str(), &ignored);
    std::vector<char> data(size);
    if (!size || !GetFileVersionInfoW(file.c_str(), 0, size, data.data()))
        return 1;
    struct Translation {
        WORD language, codePage;
    }* translation = nullptr;
    UINT length = 0;
    if (!VerQueryValueW(data.data(), L"\\VarFileInfo\\Translation", reinterpret_cast<void**>(&translation), &length) ||
        length < sizeof *translation)
        return 1;
    std::printf("Translation=%04x%04x\n", translation->language, translation->codePage);
    for (const wchar_t* name : {L"FileDescription", L"FileVersion", L"InternalName", L"OriginalFilename",
                                L"ProductName", L"ProductVersion", L"CompanyName", L"LegalCopyright"}) {
        wchar_t path[128];
        swprintf(path, 128, L"\\StringFileInfo\\%04x%04x\\%ls", translation->language, translation->codePage, name);
        wchar_t* value = nullptr;
        if (VerQueryValueW(data.data(), path, reinterpret_cast<void**>(&value), &length) && length > 0)
            std::printf("%s=%s\n", Narrow(name).c_str(), Narrow(value).c_str());
    }
    VS_FIXEDFILEINFO* fixed = nullptr;
    if (VerQueryValueW(data.data(), L"\\", reinterpret_cast<void**>(&fixed), &length) && fixed)
        std::printf("Fixed=%u.%u.%u.%u\n", HIWORD(fixed->dwFileVersionMS), LOWORD(fixed->dwFileVersionMS),
                    HIWORD(fixed->dwFileVersionLS), LOWORD(fixed->dwFileVersionLS));
    return 0;
}

int Manifest(const std::wstring& file)
{
    HMODULE module = LoadLibraryExW(file.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    if (!module)
        return 1;
    // RT_MANIFEST, CREATEPROCESS_MANIFEST_RESOURCE_ID: the one a process
    // is started with.
    HRSRC resource = FindResourceW(module, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
    if (!resource)
        return 1;
    const char* text = static_cast<const char*>(LockResource(LoadResource(module, resource)));
    std::fwrite(text, 1, SizeofResource(module, resource), stdout);
    FreeLibrary(module);
    return 0;
}

// Through the Wine server, as the window's own paste reads it; the X
// server's clipboard is not the one of every test's display.
int Clipboard(const std::wstring& text)
{
    const std::size_t bytes = (text.size() + 1) * sizeof(wchar_t);
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes);
    if (!memory)
        return 1;
    std::memcpy(GlobalLock(memory), text.c_str(), bytes);
    GlobalUnlock(memory);
    if (!OpenClipboard(nullptr)) {
        GlobalFree(memory);
        return 1;
    }
    EmptyClipboard();
    const bool set = SetClipboardData(CF_UNICODETEXT, memory) != nullptr;
    CloseClipboard();
    if (!set)
        GlobalFree(memory);
    return set ? 0 : 1;
}

} // namespace

int main(int argc, char* argv[])
{
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "version" && argc == 3)
        return Version(Widen(argv[2]));
    if (command == "manifest" && argc == 3)
        return Manifest(Widen(argv[2]));
    if (command == "code-page") {
        std::printf("%u\n", GetConsoleOutputCP());
        return 0;
    }
    if (command == "message" && argc == 3)
        return Message(Widen(argv[2]));
    if (command == "box" && argc == 3)
        return Box(Widen(argv[2]));
    if (command == "clipboard" && argc == 3)
        return Clipboard(Widen(argv[2]));
    if (command == "hold" && (argc == 4 || argc == 5))
        return Hold(Widen(argv[2]), static_cast<DWORD>(std::atol(argv[3])), argc == 5);
    // Only once shown is the form laid out at the monitor's scale: before,
    // it still has the size it was made with.
    HWND form = FindWindowW(L"TForm1", nullptr);
    if (!form || !IsWindowVisible(form))
        return 1;
    if (command == "layout")
        return Layout(form);
    if (command == "default-button")
        return DefaultButton(form);
    if (command == "during-work" && argc == 4)
        return DuringWork(form, Widen(argv[2]), argv[3]);
    if (command == "answers" && argc == 3)
        return Answers(form, static_cast<DWORD>(std::atol(argv[2])));
    return 2;
}
