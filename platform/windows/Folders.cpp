// Windows: paths are UTF-16 for the system; "/", "\" and a drive's ":" all
// end a folder. Every path goes to the system in the form that reaches past
// MAX_PATH.

#include "platform/Folders.h"

#include "platform/LongPath.h"
#include "platform/windows/SystemPath.h"
#include "platform/windows/WideText.h"

#include <windows.h>

namespace {

// The working folder ChangeWorkingFolder set. Windows before 10, and 10
// and 11 without the long-path policy, keep no current folder past
// MAX_PATH, prefix or not: such a folder lives here alone, and every name is
// made absolute against it (SystemPath).
std::string& SetFolder()
{
    static std::string folder;
    return folder;
}

} // namespace

std::string WorkingFolderPath()
{
    if (!SetFolder().empty())
        return SetFolder();
    const DWORD size = GetCurrentDirectoryW(0, nullptr);
    std::wstring folder(size, L'\0');
    folder.resize(GetCurrentDirectoryW(size, folder.data()));
    return Utf8(folder);
}

std::wstring SystemPath(const std::string& path)
{
    return Wide(LongPath(path, WorkingFolderPath()));
}

std::string AbsolutePathOf(const std::string& path)
{
    return AbsolutePath(path, WorkingFolderPath());
}

PathKind KindOfPath(const std::string& path)
{
    if (path.empty())
        return PathKind::Missing;
    const DWORD attributes = GetFileAttributesW(SystemPath(path).c_str());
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
    const std::string absolute = AbsolutePath(folder, WorkingFolderPath());
    if (SetCurrentDirectoryW(SystemPath(folder).c_str())) {
        // The system's own answer names the folder from here on: its parse
        // of the name ("D:games", "mods."), whatever ours would be.
        SetFolder().clear();
        return {};
    }
    const std::error_code error{static_cast<int>(GetLastError()), std::system_category()};
    if (absolute.size() < MAX_PATH - 1 || KindOfPath(folder) != PathKind::Folder)
        return error;
    SetFolder() = absolute;
    return {};
}
