#include "index/OpenIndexFile.h"

#include "index/Journal.h"
#include "platform/Exception.h"
#include "platform/Files.h"

#include <utility>

namespace {

std::optional<HandedFile> handed;

} // namespace

void WorkOnHandedFile(std::optional<HandedFile> file)
{
    handed = std::move(file);
}

std::unique_ptr<TFileStream> OpenIndexFileForReading()
{
    auto file = std::make_unique<TFileStream>(IndexFileName, TFileMode::OpenShared);
    const std::string journal = JournalNameOf(*file);
    if (!FileExists(journal))
        return file;
    const std::string name = file->FileName();
    file.reset();
    try {
        file = std::make_unique<TFileStream>(name, TFileMode::OpenExclusiveAsNamed);
    } catch (const EFOpenError& error) {
        throw EJournalError(journal + " records a copy that was cut short, which must be undone before " + name +
                            " can be read, and " + name + " cannot be written: " + FileOpenReason(error.Reason()));
    }
    RecoverInterruptedCopy(*file);
    return file;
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
