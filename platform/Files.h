#pragma once

#include <string>

// Files as names in a folder, beside the streams that read and write them.

/// Whether anything is there by the name `fileName`.
/// @throws EFOpenError "Cannot open file <fileName>" when that cannot be told.
bool FileExists(const std::string& fileName);

/// Removes the file `fileName`. @throws EFDeleteError "Cannot delete file <fileName>"
void RemoveFile(const std::string& fileName);

/// Pushes the entries of the folder holding `fileName` to stable storage, so
/// that a file made or removed there is still made or removed after a power
/// cut. @throws EWriteError "Stream write error"
void FlushFolderOf(const std::string& fileName);
