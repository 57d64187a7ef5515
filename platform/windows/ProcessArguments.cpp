// Windows: argv is in the ANSI code page and loses what it cannot hold; the
// wide command line has every character.

#include "platform/ProcessArguments.h"

#include "platform/windows/WideText.h"

#include <windows.h>

#include <io.h>
#include <memory>
#include <shellapi.h>

std::vector<std::string> Utf8Arguments(int, char*[])
{
    int count = 0;
    const std::unique_ptr<LPWSTR, decltype(&LocalFree)> wide(CommandLineToArgvW(GetCommandLineW(), &count), &LocalFree);
    std::vector<std::string> arguments;
    for (int i = 1; wide && i < count; ++i)
        arguments.push_back(Utf8(wide.get()[i]));
    return arguments;
}

namespace {

// The console that `stream` writes to; nothing when it goes elsewhere.
HANDLE ConsoleOf(std::FILE* stream)
{
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
    DWORD mode = 0;
    return handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode) ? handle : nullptr;
}

} // namespace

bool IsTerminal(std::FILE* stream)
{
    return ConsoleOf(stream) != nullptr;
}

void WriteText(std::FILE* stream, std::string_view utf8)
{
    // A console shows UTF-16 text as it is; bytes it would read in its code
    // page, which this program has no business changing.
    if (const HANDLE handle = ConsoleOf(stream)) {
        std::fflush(stream);
        const std::wstring wide = Wide(std::string(utf8));
        DWORD written = 0;
        WriteConsoleW(handle, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
        return;
    }
    std::fwrite(utf8.data(), 1, utf8.size(), stream);
}

bool OutputTakesUtf8()
{
    return true;
}
