#include "index/OpenIndexFile.h"

#include "index/Journal.h"

std::unique_ptr<TFileStream> OpenIndexFile()
{
    auto file = std::make_unique<TFileStream>(IndexFileName);
    RecoverInterruptedCopy(*file);
    return file;
}
