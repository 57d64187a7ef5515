#include "platform/WorkingFolder.h"

#include "platform/Exception.h"
#include "platform/Folders.h"

void SetWorkingFolder(const std::string& folder)
{
    // Checked first: changing into a file fails with a reason that differs
    // from system to system, and an empty name must not mean "stay here".
    const PathKind kind = KindOfPath(folder);
    const std::error_code reason = kind == PathKind::Missing ? std::make_error_code(std::errc::no_such_file_or_directory)
                                   : kind == PathKind::File  ? std::make_error_code(std::errc::not_a_directory)
                                                             : ChangeWorkingFolder(folder);
    if (reason)
        throw EFolderError(folder, reason);
}
