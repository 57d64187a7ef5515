/*
 * Expands run-length records back over the ranges. Each record read from the source is a 4-byte
 * repeat count and one block, and its copies go to the ranges in their order, a chunk at a time.
 * The file is flushed once, after the last write.
 */
#include "index/history/PlayBack.h"

#include "platform/ShowMessage.h"

#include <algorithm>
#include <array>
#include <cstring>

void PlayBackOldBlocks(TFileStream& file, TFileStream& source, std::int64_t at, const std::vector<JournalRange>& ranges,
                       const ProgressStage& stage)
{
    std::vector<unsigned char> chunk;
    std::array<unsigned char, OldBlockSize> record{};
    std::int64_t repeats = 0;  // copies of the record's block still to write
    std::int64_t laidOut = 0;  // copies of it in `chunk`
    std::int64_t total = 0;
    for (const JournalRange& range : ranges)
        total += range.length / BlockSize;
    std::int64_t written = 0;
    source.Seek(at);
    for (const JournalRange& range : ranges) {
        const std::int64_t end = range.offset + range.length;
        for (std::int64_t place = range.offset; place < end;) {
            // A run may cross from one range into the next, so a record is read only when the last
            // is used up: a run of 5 over ranges of 2 and 3 blocks is read once.
            if (repeats == 0) {
                source.ReadBuffer(record.data(), record.size());
                repeats = static_cast<std::int64_t>(GetInteger(record.data(), 4));
                laidOut = 0;
            }
            // A long run is written a chunk of copies at a time.
            const std::int64_t now = std::min({repeats, ChunkBlocks, (end - place) / BlockSize});
            // Copies laid out for an earlier write of the same run are used again; in that example
            // the second write adds only a third.
            if (laidOut < now) {
                chunk.resize(std::max(chunk.size(), static_cast<std::size_t>(now * BlockSize)));
                for (; laidOut < now; ++laidOut)
                    std::memcpy(chunk.data() + laidOut * BlockSize, record.data() + 4, BlockSize);
            }
            file.Seek(place);
            file.WriteBuffer(chunk.data(), static_cast<std::size_t>(now * BlockSize));
            place += now * BlockSize;
            repeats -= now;
            written += now;
            ShowProgress(stage, written, total);
        }
    }
    file.Flush();
}
