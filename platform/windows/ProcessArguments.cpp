// Windows: argv is in the ANSI code page and loses what it cannot hold; the
// wide command line has every character.

#include "platform/ProcessArguments.h"

#include <windows.h>

#include <memory>
#include <shellapi.h>

std::vector<std::string> Utf8Arguments(int, char*[])
{
    int count = 0;
    const std::unique_ptr<LPWSTR, decltype(&LocalFree)> wide(CommandLineToArgvW(GetCommandLineW(), &count), &LocalFree);
    std::vector<std::string> arguments;
    for (int i = 1; wide && i < count; ++i) {
        const wchar_t* argument = wide.get()[i];
        const int length = WideCharToMultiByte(CP_UTF8, 0, argument, -1, nullptr, 0, nullptr, nullptr);
        std::string utf8(static_cast<std::size_t>(length > 0 ? length - 1 : 0), '\0');
        WideCharToMultiByte(CP_UTF8, 0, argument, -1, utf8.data(), length, nullptr, nullptr);
        arguments.push_back(std::move(utf8));
    }
    return arguments;
}

void UseUtf8Output()
{
    SetConsoleOutputCP(CP_UTF8);
}
