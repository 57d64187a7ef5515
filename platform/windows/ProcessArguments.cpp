// Windows: argv is in the ANSI code page and loses what it cannot hold; the
// wide command line has every character.

#include "platform/ProcessArguments.h"

#include "platform/windows/WideText.h"

#include <windows.h>

#include <algorithm>
#include <io.h>
#include <memory>
#include <shellapi.h>

void KeepStandardStreamsTaken()
{
    // A file opened here gets a handle of its own, never a stream's number.
}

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

bool WriteText(std::FILE* stream, std::string_view utf8)
{
    // A console shows UTF-16 text as it is; bytes it would read in its code
    // page, which this program has no business changing.
    if (const HANDLE handle = ConsoleOf(stream)) {
        std::fflush(stream);
        const std::wstring wide = Wide(std::string(utf8));
        // In pieces: Windows 7 takes a console's text through a shared heap
        // of 64 KB, and fails a larger one whole.
        constexpr std::size_t Piece = 8192;
        for (std::size_t at = 0; at < wide.size();) {
            std::size_t count = std::min(Piece, wide.size() - at);
            // A character of two units stays in one piece.
            if (at + count < wide.size() && IS_HIGH_SURROGATE(wide[at + count - 1]))
                --count;
            DWORD written = 0;
            if (!WriteConsoleW(handle, wide.data() + at, static_cast<DWORD>(count), &written, nullptr) ||
                written == 0)
                return false;
            at += written;
        }
        return true;
    }
    return std::fwrite(utf8.data(), 1, utf8.size(), stream) == utf8.size();
}

bool OutputTakesUtf8()
{
    return true;
}
