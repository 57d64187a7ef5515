// Windows: paths are UTF-16 for the system; "/", "\" and a drive's ":" all
// end a folder.

#include "platform/Folders.h"

#include "platform/windows/WideText.h"

#include <windows.h>

PathKind KindOfPath(const std::string& path)
{
    if (path.empty())
        return PathKind::Missing;
    const DWORD attributes = GetFileAttributesW(Wide(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return PathKind::Missing;
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) ? PathKind::Folder : PathKind::File;
}

PathParts SplitPath(const std::string& path)
{
    const std::size_t separator = path.find_last_of("/\\:");
    if (separator == std::string::npos)
        return {".", path};
    return {path.substr(0, separator + 1), path.substr(separator + 1)};
}

std::error_code ChangeWorkingFolder(const std::string& folder)
{
    if (!SetCurrentDirectoryW(Wide(folder).c_str()))
        return {static_cast<int>(GetLastError()), std::system_category()};
    return {};
}
