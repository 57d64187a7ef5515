#pragma once

#include <string>

/// Makes `folder` (UTF-8) the process's working folder, so that the index
/// file's relative name is looked for there.
/// @throws EFolderError "Cannot open folder <folder>" when it is missing,
///         not a folder or cannot be entered.
void SetWorkingFolder(const std::string& folder);
