#include "window/StartFolder.h"

#include "index/CopyBlock.h"
#include "platform/Exception.h"
#include "platform/Folders.h"
#include "platform/LowerCase.h"
#include "platform/WorkingFolder.h"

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
        if (!EqualIgnoringAsciiCase(parts.name, IndexFileName))
            throw EArgumentError("Cannot work on " + path + ": give a folder, or a file named " + IndexFileName);
        SetWorkingFolder(parts.folder);
        return;
    }
    }
}
