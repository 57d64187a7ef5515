#pragma once

#include <string>

/// How a Windows path is handed to the system so that it reaches past
/// MAX_PATH, which Windows 7 and 8, and 10 and 11 without the long-path
/// policy, hold every path to without the "\\?\" prefix. `path` (UTF-8, "/"
/// or "\" between names) is taken relative to `currentFolder` (absolute)
/// unless it is absolute itself. When its absolute form is shorter than a
/// folder may be (248 characters), it is given back as it came; otherwise as
/// "\\?\C:\..." or "\\?\UNC\server\share\...", with "/" turned to "\" and
/// "." and ".." taken out, as the prefix makes the system take every
/// character as written. A path that has the prefix already comes back as
/// it is.
std::string LongPath(const std::string& path, const std::string& currentFolder);

/// `path` made absolute against `currentFolder` as LongPath makes it, with
/// no prefix: "C:\...", or "\server\share\...".
std::string AbsolutePath(const std::string& path, const std::string& currentFolder);
