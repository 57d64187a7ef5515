#include "platform/LongPath.h"

#include <optional>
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

// The drive letter of `path`, upper case, or 0 when it names none.
char DriveOf(const std::string& path)
{
    return HasDrive(path) ? static_cast<char>(path[0] & ~0x20) : 0;
}

// The root of an absolute `path` ("C:" or "\\server\share") and where the
// names after it begin; a path with the "\\?\" prefix ("\\?\C:\...",
// "\\?\UNC\server\share\...") is `literal`, its names taken as written.
// Nothing for a path that is not absolute.
struct Rooted {
    std::string root;
    std::string rest;
    bool literal = false;
};

std::optional<Rooted> RootOf(const std::string& path)
{
    if (path.rfind("\\\\?\\UNC\\", 0) == 0) {
        std::optional<Rooted> share = RootOf("\\\\" + path.substr(8));
        share->literal = true;
        return share;
    }
    if (path.rfind("\\\\?\\", 0) == 0 && HasDrive(path.substr(4)))
        return Rooted{path.substr(4, 2), path.substr(6), true};
    if (path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1])) {
        // \\server\share\...: the server and the share are the root.
        std::size_t end = 2;
        for (int names = 0; names < 2 && end < path.size(); ++names) {
            while (end < path.size() && !IsSeparator(path[end]))
                ++end;
            if (names == 0 && end < path.size())
                ++end;
        }
        return Rooted{"\\\\" + path.substr(2, end - 2), path.substr(end)};
    }
    if (HasDrive(path) && path.size() > 2 && IsSeparator(path[2]))
        return Rooted{path.substr(0, 2), path.substr(2)};
    return std::nullopt;
}

// Adds the names of `rest` to `names`, as Win32 parses them: "." and ".."
// taken out, and the dots and blanks that end a name dropped; or, for a
// `literal` one, as written.
void AddNames(std::vector<std::string>& names, const std::string& rest, bool literal)
{
    std::string name;
    for (std::size_t i = 0; i <= rest.size(); ++i) {
        if (i < rest.size() && !IsSeparator(rest[i])) {
            name += rest[i];
            continue;
        }
        if (!literal && name != "." && name != "..") {
            while (!name.empty() && (name.back() == '.' || name.back() == ' '))
                name.pop_back();
        }
        if (literal) {
            if (!name.empty())
                names.push_back(name);
        } else if (name == "..") {
            if (!names.empty())
                names.pop_back();
        } else if (!name.empty() && name != ".") {
            names.push_back(name);
        }
        name.clear();
    }
}

// `path` made absolute against `current` (absolute): its root and its
// names (AddNames). A relative path's names follow those of `current`.
std::string Absolute(const std::string& path, const std::string& current)
{
    std::optional<Rooted> rooted = RootOf(path);
    std::vector<std::string> names;
    if (rooted) {
        AddNames(names, rooted->rest, rooted->literal);
    } else {
        // Relative: a "\\?\" folder's names stay as written.
        rooted = RootOf(current);
        if (!rooted)
            return path;
        const bool fromRoot = !path.empty() && IsSeparator(path[0]);
        if (HasDrive(path) && DriveOf(path) != DriveOf(rooted->root)) {
            // D:folder on another drive: from its root, as a process that
            // has been on no folder of that drive takes it.
            rooted = Rooted{path.substr(0, 2), ""};
        } else if (!fromRoot) {
            AddNames(names, rooted->rest, rooted->literal);
        }
        // \folder: from the root of the current folder's drive or share.
        AddNames(names, HasDrive(path) ? path.substr(2) : path, false);
    }
    std::string root = rooted->root;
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
