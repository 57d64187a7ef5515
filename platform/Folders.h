#pragma once

#include <string>
#include <system_error>

/// What a path names, following symbolic links.
enum class PathKind { Missing, Folder, File };

/// What `path` (UTF-8) names. A path that cannot be looked at (a folder on
/// the way without search permission, say) counts as missing.
PathKind KindOfPath(const std::string& path);

/// `path` split at its last folder separator ("/"; on Windows "\" and a
/// drive's ":" as well): the folder, with its separator kept so that a root
/// stays a root, or "." when there is none; and the name after it.
struct PathParts {
    std::string folder;
    std::string name;
};
PathParts SplitPath(const std::string& path);

/// `path` (UTF-8) made absolute against the working folder, to name it to a
/// user wherever they are, without "." and ".." (taken out by the names
/// alone).
std::string AbsolutePathOf(const std::string& path);

/// Makes `folder` (UTF-8) the process's working folder.
std::error_code ChangeWorkingFolder(const std::string& folder);
