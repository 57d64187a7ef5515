#include "index/RestoringWrite.h"

#include "platform/Exception.h"

void WriteRestoringOnFailure(TFileStream& file, std::int64_t offset, const std::vector<unsigned char>& bytes,
                             const std::vector<unsigned char>& previous, bool flush)
{
    const auto put = [&](const std::vector<unsigned char>& what) {
        file.Seek(offset);
        file.WriteBuffer(what.data(), what.size());
        if (flush)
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
