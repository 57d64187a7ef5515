// POSIX: paths are bytes, and only "/" separates folders.

#include "platform/Folders.h"

#include <cerrno>
#include <climits>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

PathKind KindOfPath(const std::string& path)
{
    struct stat status {};
    if (path.empty() || stat(path.c_str(), &status) != 0)
        return PathKind::Missing;
    return S_ISDIR(status.st_mode) ? PathKind::Folder : PathKind::File;
}

std::string AbsolutePathOf(const std::string& path)
{
    if (path.starts_with("/"))
        return path;
    char folder[PATH_MAX];
    if (!getcwd(folder, sizeof folder))
        return path;
    return std::string(folder) + (std::string_view(folder) == "/" ? "" : "/") + path;
}

PathParts SplitPath(const std::string& path)
{
    const std::size_t separator = path.rfind('/');
    if (separator == std::string::npos)
        return {".", path};
    return {path.substr(0, separator + 1), path.substr(separator + 1)};
}

std::error_code ChangeWorkingFolder(const std::string& folder)
{
    if (chdir(folder.c_str()) != 0)
        return {errno, std::generic_category()};
    return {};
}
