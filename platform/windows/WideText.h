#pragma once

#include <string>

/// UTF-8 to the UTF-16 that Windows calls take, and back. For the Windows
/// parts of the program only.
std::wstring Wide(const std::string& utf8);
std::string Utf8(const std::wstring& wide);

/// A file's or folder's name (UTF-8) as the system calls take it, reaching
/// past MAX_PATH (LongPath), relative names taken against the working folder.
std::wstring SystemPath(const std::string& path);

/// The working folder, absolute (UTF-8): the one ChangeWorkingFolder set
/// last, or else the process's own.
std::string WorkingFolderPath();
