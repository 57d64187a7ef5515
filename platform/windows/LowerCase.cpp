// Windows: the system's own case mapping, as Explorer and the shell use it.

#include "platform/LowerCase.h"

#include "platform/windows/WideText.h"

#include <windows.h>

std::string LowerCase(const std::string& text)
{
    std::wstring wide = Wide(text);
    if (!wide.empty())
        CharLowerBuffW(wide.data(), static_cast<DWORD>(wide.size()));
    return Utf8(wide);
}
