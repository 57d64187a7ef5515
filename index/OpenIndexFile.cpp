#include "index/OpenIndexFile.h"

#include "index/history/Recovery.h"
#include "platform/Exception.h"
#include "platform/Folders.h"
#include "platform/InterruptHold.h"
#include "platform/ShowMessage.h"

#include <chrono>
#include <thread>
#include <utility>

namespace {

std::optional<HandedFile> handed;

std::unique_ptr<TFileStream> OpenHeldExclusively()
{
    if (!handed)
        return std::make_unique<TFileStream>(IndexFileName);
    try {
        return std::make_unique<TFileStream>(handed->name, TFileMode::OpenExclusiveAsNamed);
    } catch (const EFOpenError& error) {
        throw EFOpenError(handed->path, error.Reason());
    }
}

// How long a look waits for another Brennvik that holds the file while it
// undoes the same journal, or makes a short copy.
constexpr auto PatienceForAnother = std::chrono::seconds(5);

// Takes the file `name` exclusively to undo the copy its journal records,
// waiting a little while another holds it.
std::unique_ptr<TFileStream> OpenToUndo(const std::string& name, const std::string& journal)
{
    const auto giveUp = std::chrono::steady_clock::now() + PatienceForAnother;
    for (;;) {
        try {
            return std::make_unique<TFileStream>(name, TFileMode::OpenExclusiveAsNamed);
        } catch (const EFOpenError& error) {
            if (error.Reason() == std::errc::resource_unavailable_try_again) {
                if (std::chrono::steady_clock::now() < giveUp) {
                    InterruptionPoint();
                    std::this_thread::sleep_for(std::chrono::milliseconds(50));
                    continue;
                }
                throw;
            }
            throw EJournalError(journal + " records a copy that was cut short, which must be undone before " + name +
                                " can be read, and " + name + " cannot be written: " + FileOpenReason(error.Reason()));
        }
    }
}

} // namespace

void WorkOnHandedFile(std::optional<HandedFile> file)
{
    handed = std::move(file);
}

std::string IndexFilePath()
{
    return AbsolutePathOf(handed ? handed->name : IndexFileName);
}

std::unique_ptr<TFileStream> OpenIndexFileForReading()
{
    for (;;) {
        auto file = std::make_unique<TFileStream>(IndexFileName, TFileMode::OpenShared);
        const std::optional<std::string> journal = JournalToPlayBack(*file);
        if (!journal)
            return file;
        const std::string name = file->FileName();
        file.reset();
        std::optional<std::string> notice = RecoverInterruptedCopy(*OpenToUndo(name, *journal));
        // Told with the file let go; then looked at afresh, held shared.
        if (notice)
            ShowNotice(*notice);
    }
}

std::unique_ptr<TFileStream> OpenIndexFile()
{
    for (;;) {
        auto file = OpenHeldExclusively();
        const std::optional<std::string> notice = RecoverInterruptedCopy(*file);
        if (!notice)
            return file;
        // The user is told with the file let go, so that no other program
        // waits on a message; then it is taken afresh.
        file.reset();
        ShowNotice(*notice);
    }
}
