#pragma once

#include <string>

/// The title an application takes from its executable, for its message
/// windows and error boxes: the file name without its folder (after the last
/// "/" or "\"), cut at its first ".", every character after the first in
/// lower case. "/usr/bin/brennvik" gives "brennvik", "C:\Tools\BRENNVIK.EXE"
/// gives "Brennvik". Paths and titles are UTF-8.
std::string ApplicationTitle(const std::string& executablePath);
