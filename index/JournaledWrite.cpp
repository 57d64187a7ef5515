#include "index/JournaledWrite.h"

#include "platform/Exception.h"
#include "platform/InterruptHold.h"

void WriteUnderJournal(TFileStream& file, JournalWriter& journal, const std::function<void()>& write)
{
    const InterruptHold hold;
    try {
        const InterruptRollback rollback;
        // A request to stop that came while the record was sealed and
        // flushed: not a byte of the file has changed, and the record goes.
        InterruptionPoint();
    } catch (const EInterrupted&) {
        journal.Withdraw();
        throw;
    }
    try {
        // Until the commit point a request to end the command stops the
        // writing at its next piece, or once the flush returns, and the
        // change is put back, as any failure is.
        const InterruptRollback rollback;
        write();
        file.Flush();
        InterruptionPoint();
    } catch (...) {
        // Whatever failed (memory running out included), the change is put
        // back. After a failed flush the system may have dropped the pages
        // and report the next flush clean: the old bytes are written anew
        // from the journal, not flushed again.
        journal.PutBack();
        throw;
    }
    journal.Finish();
}
