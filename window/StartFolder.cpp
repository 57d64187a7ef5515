#include "window/StartFolder.h"

#include "index/CopyBlock.h"
#include "platform/Exception.h"
#include "platform/Folders.h"
#include "platform/WorkingFolder.h"

#include <algorithm>

namespace {

bool IsIndexFileName(const std::string& name)
{
    const auto lower = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; };
    const std::string expected = IndexFileName;
    return std::equal(name.begin(), name.end(), expected.begin(), expected.end(),
                      [&](char a, char b) { return lower(a) == lower(b); });
}

} // namespace

void EnterStartFolder(const std::vector<std::string>& arguments)
{
    if (arguments.empty())
        return;
    if (arguments.size() > 1)
        throw EArgumentError("Give one folder, or one file named " + std::string(IndexFileName) + ", not " +
                             std::to_string(arguments.size()) + " arguments");
    const std::string& path = arguments.front();
    switch (KindOfPath(path)) {
    case PathKind::Missing:
        throw EArgumentError("Cannot find " + path);
    case PathKind::Folder:
        SetWorkingFolder(path);
        return;
    case PathKind::File: {
        const PathParts parts = SplitPath(path);
        if (!IsIndexFileName(parts.name))
            throw EArgumentError("Cannot work on " + path + ": give a folder, or a file named " + IndexFileName);
        SetWorkingFolder(parts.folder);
        return;
    }
    }
}
