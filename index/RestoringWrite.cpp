#include "index/RestoringWrite.h"

#include "platform/Exception.h"
#include "platform/InterruptHold.h"

void WriteRestoringOnFailure(TFileStream& file, std::int64_t offset, std::span<const unsigned char> bytes,
                             std::span<const unsigned char> previous)
{
    const InterruptHold hold;
    // A failed flush leaves unknown which bytes reached the disk: the span
    // is put back as for a failed write, and the put-back bytes are flushed
    // before the error leaves.
    const auto put = [&](std::span<const unsigned char> what) {
        file.Seek(offset);
        file.WriteBuffer(what.data(), what.size());
        file.Flush();
    };
    try {
        put(bytes);
    } catch (const EWriteError&) {
        // The first failure is the one to report; a failure to put back
        // cannot be reported any better than that.
        try {
            put(previous);
        } catch (const EWriteError&) {
        }
        throw;
    }
}
