#include "platform/Files.h"

#include "platform/Exception.h"
#include "platform/SystemFile.h"

bool FileExists(const std::string& fileName)
{
    bool exists = false;
    if (sysfile::Exists(fileName, exists))
        throw EFOpenError("Cannot open file " + fileName);
    return exists;
}

void RemoveFile(const std::string& fileName)
{
    if (sysfile::Remove(fileName))
        throw EFDeleteError("Cannot delete file " + fileName);
}

void FlushFolderOf(const std::string& fileName)
{
    if (sysfile::SyncFolderOf(fileName))
        throw EWriteError("Stream write error");
}
