// POSIX: paths are bytes, and only "/" separates folders.

#include "platform/Folders.h"

#include <cerrno>
#include <climits>
#include <filesystem>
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
    std::string absolute = path;
    char folder[PATH_MAX];
    if (!path.starts_with("/") && getcwd(folder, sizeof folder))
        absolute = std::string(folder) + (std::string_view(folder) == "/" ? "" : "/") + path;
    // Named as the user would read it: "." and ".." taken out by the names
    // alone, as `realpath -s` shows a path, with no "/" after the last name.
    std::string normal = std::filesystem::path(absolute).lexically_normal().string();
    if (normal.size() > 1 && normal.ends_with('/'))
        normal.pop_back();
    return normal;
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
