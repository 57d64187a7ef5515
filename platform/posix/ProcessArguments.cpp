// POSIX: arguments arrive as the bytes the caller gave; terminals take UTF-8.

#include "platform/ProcessArguments.h"

std::vector<std::string> Utf8Arguments(int argc, char* argv[])
{
    return std::vector<std::string>(argv + 1, argv + argc);
}

void UseUtf8Output() {}
