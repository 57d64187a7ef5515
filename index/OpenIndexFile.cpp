#include "index/OpenIndexFile.h"

#include "index/Journal.h"
#include "platform/Exception.h"

#include <utility>

namespace {

std::optional<HandedFile> handed;

} // namespace

void WorkOnHandedFile(std::optional<HandedFile> file)
{
    handed = std::move(file);
}

std::unique_ptr<TFileStream> OpenIndexFile()
{
    std::unique_ptr<TFileStream> file;
    if (!handed) {
        file = std::make_unique<TFileStream>(IndexFileName);
    } else {
        try {
            file = std::make_unique<TFileStream>(handed->name, TFileMode::OpenExclusiveAsNamed);
        } catch (const EFOpenError& error) {
            throw EFOpenError(handed->path, error.Reason());
        }
    }
    RecoverInterruptedCopy(*file);
    return file;
}
