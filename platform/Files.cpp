/*
 * Passes operations on file names to sysfile and turns the error codes into exceptions, except for
 * the sweep, which reports nothing. Removing or replacing a file does not flush its folder: a
 * caller who needs the change to outlast a power cut calls FlushFolderOf afterwards.
 */
#include "platform/Files.h"

#include "platform/Exception.h"
#include "platform/SystemFile.h"

#include <system_error>

bool FileExists(const std::string& fileName)
{
    bool exists = false;
    // Failing to find out is raised, not answered as absent.
    if (const auto error = sysfile::Exists(fileName, exists))
        throw EFOpenError(fileName, error);
    return exists;
}

void RemoveFile(const std::string& fileName)
{
    if (sysfile::Remove(fileName))
        throw EFDeleteError("Cannot delete file " + fileName);
}

void RemoveFileIfThere(const std::string& fileName)
{
    const std::error_code error = sysfile::Remove(fileName);
    // A missing file is the one error taken as success.
    if (error && error != std::errc::no_such_file_or_directory)
        throw EFDeleteError("Cannot delete file " + fileName);
}

void ReplaceFile(const std::string& from, const std::string& to)
{
    if (sysfile::Replace(from, to))
        throw EWriteError("Stream write error");
}

void FlushFolderOf(const std::string& fileName)
{
    if (sysfile::SyncFolderOf(fileName))
        throw EWriteError("Stream write error");
}

void SweepRemovedBeside(const std::string& fileName)
{
    sysfile::SweepRemovedBeside(fileName);
}
