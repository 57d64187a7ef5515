#include "index/history/Recovery.h"

#include "index/BlockLayout.h"
#include "index/Messages.h"
#include "index/history/History.h"
#include "index/history/LegacyJournal.h"
#include "platform/Exception.h"
#include "platform/Files.h"
#include "platform/InterruptHold.h"

#include <vector>

namespace {

// The notice of the change onto `ranges` undone, or of its undoing finished.
std::string NoticeOf(const std::vector<JournalRange>& ranges, bool undoing)
{
    const JournalRange& range = ranges.front();
    const std::int64_t first = BlockNumberAt(range.offset);
    const std::int64_t last = BlockNumberAt(range.offset + range.length) - 1;
    const auto copies = static_cast<std::int64_t>(ranges.size());
    if (undoing)
        return UndoFinishedText(first, last, copies);
    return copies > 1 ? PlanUndoneText(copies) : CopyUndoneText(first, last);
}

// What the end of the history beside `file` asks for.
struct NewestEnd {
    std::optional<Record> playBack;   // a sealed record, Pending or Undoing, made for `file`
    std::optional<std::int64_t> cut;  // where the history's whole records end, when something follows
};

NewestEnd LookAtTheEnd(TFileStream& history, const TFileStream& file)
{
    // The usual case, a change made, costs one read.
    std::optional<Record> newest = NewestRecord(history);
    if (newest && newest->state == RecordState::Made)
        return {};
    if (!newest) {
        const std::int64_t size = history.Size();
        if (size == 0)
            return {};
        const std::int64_t end = AllRecords(history).end;
        return {std::nullopt, end < size ? std::optional(end) : std::nullopt};
    }
    const auto raise = [&](const std::string& why) {
        throw EJournalError("Cannot undo the interrupted copy that " + history.FileName() + " records: " + why +
                            "; it is kept, and " + file.FileName() + " is left as it is");
    };
    if (!newest->state)
        raise("its state is written in a form this version does not read");
    // Sealed in part: the power was cut before the file was touched.
    if (!RecordIntact(history, *newest))
        return {std::nullopt, newest->start};
    if (newest->head.fileSize != file.Size())
        raise("it was made for a file of " + std::to_string(newest->head.fileSize) + " bytes, and " +
              file.FileName() + " has " + std::to_string(file.Size()));
    return {newest, std::nullopt};
}

} // namespace

std::optional<std::string> RecoverInterruptedCopy(TFileStream& file)
{
    const std::string journal = JournalNameOf(file);
    const std::string historyName = HistoryNameOf(file);
    const bool earlier = FileExists(journal);
    if (!earlier && !FileExists(historyName))
        return std::nullopt;
    // Like a change, a recovery is not cut short by a Ctrl-C.
    const InterruptHold hold;
    if (earlier) {
        if (const auto ranges = PlayBackEarlierJournal(file))
            return NoticeOf(*ranges, false);
    }
    if (earlier && !FileExists(historyName))
        return std::nullopt;
    TFileStream history(historyName, TFileMode::OpenWrite);
    const NewestEnd end = LookAtTheEnd(history, file);
    // A record cut off before it was sealed, so before the file was
    // touched, goes.
    if (end.cut)
        history.SetSize(*end.cut);
    if (!end.playBack)
        return std::nullopt;
    const Record* record = &*end.playBack;
    PlayBackRecord(file, history, *record);
    // Not flushed: should the record come back after a power cut, it puts
    // back the bytes the file holds already, and the next change flushes
    // the history before it touches the file.
    history.SetSize(record->start);
    return NoticeOf(record->head.ranges, record->state == RecordState::Undoing);
}

std::optional<std::string> JournalToPlayBack(const TFileStream& file)
{
    if (SealedEarlierJournalBeside(file))
        return JournalNameOf(file);
    const std::string historyName = HistoryNameOf(file);
    if (!FileExists(historyName))
        return std::nullopt;
    TFileStream history(historyName, TFileMode::OpenRead);
    if (LookAtTheEnd(history, file).playBack)
        return historyName;
    return std::nullopt;
}
