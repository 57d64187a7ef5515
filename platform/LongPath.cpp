#include "platform/LongPath.h"

#include <vector>

namespace {

// The folders MAX_PATH leaves room for: 260 less a file name of 8.3.
constexpr std::size_t LongestShortPath = 247;

bool IsSeparator(char character)
{
    return character == '\\' || character == '/';
}

bool HasDrive(const std::string& path)
{
    return path.size() >= 2 && path[1] == ':' &&
           ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
}

// `path` made absolute against `current`: its root ("C:" or
// "\\server\share") and the names after it, "." and ".." taken out.
std::string Absolute(const std::string& path, const std::string& current)
{
    std::string root;
    std::string rest;
    if (path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1])) {
        // \\server\share\...: the server and the share are the root.
        std::size_t end = 2;
        for (int names = 0; names < 2 && end < path.size(); ++names) {
            while (end < path.size() && !IsSeparator(path[end]))
                ++end;
            if (names == 0 && end < path.size())
                ++end;
        }
        root = "\\\\" + path.substr(2, end - 2);
        rest = path.substr(end);
    } else if (HasDrive(path) && path.size() > 2 && IsSeparator(path[2])) {
        root = path.substr(0, 2);
        rest = path.substr(2);
    } else if (!path.empty() && IsSeparator(path[0])) {
        // \folder: on the current folder's drive or share.
        const std::string base = Absolute(current, current);
        root = base.substr(0, HasDrive(base) ? 2 : base.find('\\', base.find('\\', 2) + 1));
        rest = path;
    } else {
        const std::string base = Absolute(current, current);
        return Absolute(base + "\\" + (HasDrive(path) ? path.substr(2) : path), current);
    }
    std::vector<std::string> names;
    std::string name;
    for (std::size_t i = 0; i <= rest.size(); ++i) {
        if (i < rest.size() && !IsSeparator(rest[i])) {
            name += rest[i];
            continue;
        }
        if (name == "..") {
            if (!names.empty())
                names.pop_back();
        } else if (!name.empty() && name != ".") {
            names.push_back(name);
        }
        name.clear();
    }
    for (char& character : root) {
        if (character == '/')
            character = '\\';
    }
    std::string absolute = root;
    for (const std::string& each : names)
        absolute += "\\" + each;
    if (names.empty())
        absolute += "\\";
    return absolute;
}

} // namespace

std::string AbsolutePath(const std::string& path, const std::string& currentFolder)
{
    return Absolute(path, currentFolder);
}

std::string LongPath(const std::string& path, const std::string& currentFolder)
{
    if (path.rfind("\\\\?\\", 0) == 0)
        return path;
    const std::string absolute = Absolute(path, currentFolder);
    if (absolute.size() <= LongestShortPath)
        return path;
    if (absolute.rfind("\\\\", 0) == 0)
        return "\\\\?\\UNC\\" + absolute.substr(2);
    return "\\\\?\\" + absolute;
}
