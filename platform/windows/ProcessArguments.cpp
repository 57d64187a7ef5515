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

namespace {

UINT found = 0;  // the console's code page before, while it is changed

// A console control event ends the process without running destructors;
// this handler, asked after any that holds the event, puts the code page
// back first.
BOOL WINAPI PutCodePageBack(DWORD)
{
    if (found)
        SetConsoleOutputCP(found);
    return FALSE;
}

} // namespace

Utf8Output::Utf8Output()
{
    const UINT current = GetConsoleOutputCP();
    // 0: no console to change.
    if (current == 0 || current == CP_UTF8)
        return;
    found = current;
    SetConsoleCtrlHandler(PutCodePageBack, TRUE);
    SetConsoleOutputCP(CP_UTF8);
}

Utf8Output::~Utf8Output()
{
    if (!found)
        return;
    SetConsoleOutputCP(found);
    SetConsoleCtrlHandler(PutCodePageBack, FALSE);
    found = 0;
}

bool OutputTakesUtf8()
{
    return true;
}
