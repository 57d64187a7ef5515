#pragma once

#include <string>

/// A file's or folder's name (UTF-8) as the system calls take it, reaching
/// past MAX_PATH (LongPath), relative names taken against the working
/// folder. For the Windows parts of the program only.
std::wstring SystemPath(const std::string& path);

/// The working folder, absolute (UTF-8): the one ChangeWorkingFolder set
/// last, or else the process's own.
std::string WorkingFolderPath();
