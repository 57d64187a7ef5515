#include "platform/WorkingFolder.h"

#include "platform/Exception.h"
#include "platform/Folders.h"

void SetWorkingFolder(const std::string& folder)
{
    // Checked first: changing into a file fails with a reason that differs
    // from system to system, and an empty name must not mean "stay here".
    if (KindOfPath(folder) != PathKind::Folder || ChangeWorkingFolder(folder))
        throw EFolderError("Cannot open folder " + folder);
}
