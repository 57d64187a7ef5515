#pragma once

#include <string>

/// UTF-8 to the UTF-16 that Windows calls take, and back. For the Windows
/// parts of the program only.
std::wstring Wide(const std::string& utf8);
std::string Utf8(const std::wstring& wide);
