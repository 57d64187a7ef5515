#include "platform/ApplicationTitle.h"

#include "platform/LowerCase.h"

std::string ApplicationTitle(const std::string& executablePath)
{
    // Windows takes both separators; on POSIX a backslash in a program's
    // own file name is too odd to cater for.
    const std::size_t folderEnd = executablePath.find_last_of("/\\");
    std::string name = executablePath.substr(folderEnd == std::string::npos ? 0 : folderEnd + 1);
    name = name.substr(0, name.find('.'));
    if (name.empty())
        return name;
    // The first character is kept whole: in UTF-8 it runs on through the
    // bytes that continue it (10xxxxxx).
    std::size_t first = 1;
    while (first < name.size() && (static_cast<unsigned char>(name[first]) & 0xC0) == 0x80)
        ++first;
    return name.substr(0, first) + LowerCase(name.substr(first));
}
