// Windows: argv is in the ANSI code page and loses what it cannot hold; the
// wide command line has every character.

#include "platform/ProcessArguments.h"

#include "platform/windows/WideText.h"

#include <windows.h>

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

void UseUtf8Output()
{
    SetConsoleOutputCP(CP_UTF8);
}

bool OutputTakesUtf8()
{
    return true;
}
