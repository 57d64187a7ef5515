#pragma once

#include <string>

// Files as names in a folder, beside the streams that read and write them.

/// Whether anything is there by the name `fileName`.
/// @throws EFOpenError "Cannot open file <fileName>" when that cannot be told.
bool FileExists(const std::string& fileName);

/// Removes the file `fileName`. @throws EFDeleteError "Cannot delete file <fileName>"
void RemoveFile(const std::string& fileName);

/// Removes `fileName` unless it is gone already: another process may have
/// removed it first.
/// @throws EFDeleteError when it is there and cannot be removed
void RemoveFileIfThere(const std::string& fileName);

/// Gives the file `from` the name `to`, in place of the file of that name,
/// in one step that a power cut leaves done or not done.
/// @throws EWriteError "Stream write error"
void ReplaceFile(const std::string& from, const std::string& to);

/// Pushes the entries of the folder holding `fileName` to stable storage, so
/// that a file made or removed there is still made or removed after a power
/// cut. @throws EWriteError "Stream write error"
void FlushFolderOf(const std::string& fileName);

/// Removes what earlier removals of files beside `fileName` whose names
/// begin with its name left behind after a crash; never fails.
void SweepRemovedBeside(const std::string& fileName);
