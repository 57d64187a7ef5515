#include "index/UndoChange.h"

#include "index/BlockLayout.h"
#include "index/BlockScan.h"
#include "index/Messages.h"
#include "index/OpenIndexFile.h"
#include "index/history/History.h"
#include "platform/Exception.h"
#include "platform/Files.h"
#include "platform/InterruptHold.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <memory>
#include <string_view>

namespace {

RecordedChange Described(const Record& record)
{
    RecordedChange change;
    change.damaged = record.damaged;
    if (record.head.ranges.empty())
        return change;
    change.time = record.head.time;
    change.origin = record.head.origin;
    change.copies = static_cast<std::int64_t>(record.head.ranges.size());
    change.blocks = record.head.blocks;
    const JournalRange& range = record.head.ranges.front();
    change.first = BlockNumberAt(range.offset);
    change.last = BlockNumberAt(range.offset + range.length) - 1;
    return change;
}

// The history beside `file`, opened as `mode` says; none when there is none.
std::unique_ptr<TFileStream> HistoryBeside(const TFileStream& file, TFileMode mode)
{
    const std::string name = HistoryNameOf(file);
    if (!FileExists(name))
        return nullptr;
    return std::make_unique<TFileStream>(name, mode);
}

// The first new block of `record` that no longer holds what the change
// wrote: one whose digest differs, or that the file no longer reaches. The
// record's claims are met block by block, so a record that claims more
// than the file holds costs no more than the file.
std::optional<std::int64_t> FirstChangedBlock(TFileStream& file, TFileStream& history, const Record& record,
                                              const ProgressStage& stage)
{
    DigestCursor digests = ReadDigests(history, record);
    const std::int64_t fileSize = file.Size();
    const Chunk chunk;
    std::int64_t checked = 0;
    std::optional<std::int64_t> changed;
    for (const JournalRange& range : record.head.ranges) {
        const std::int64_t first = BlockNumberAt(range.offset);
        const std::int64_t count = range.length / BlockSize;
        const std::int64_t inFile = std::clamp<std::int64_t>((fileSize - range.offset) / BlockSize, 0, count);
        if (inFile > 0) {
            ReadInChunks(file, static_cast<std::int32_t>(first), inFile, chunk, [&](std::int64_t place, std::int64_t blocks) {
                for (std::int64_t i = 0; i < blocks; ++i) {
                    if (BlockDigest(chunk.data() + i * BlockSize) != digests.Next()) {
                        changed = first + place + i;
                        return false;
                    }
                }
                ShowProgress(stage, checked + place + blocks, record.head.blocks);
                return true;
            });
        }
        if (!changed && inFile < count)
            changed = first + inFile;
        if (changed)
            return changed;
        checked += count;
    }
    return std::nullopt;
}

// The newest record of `history`, if any: read from its end, or, when a
// record there does not read (one cut off, that only the next holder of the
// file cuts; a damaged one), from the whole list. One that is damaged, or
// in another state than Made, cannot be taken back.
std::optional<Record> NewestOf(TFileStream& history)
{
    std::optional<Record> newest = NewestRecord(history);
    if (!newest || newest->state != RecordState::Made) {
        std::vector<Record> records = AllRecords(history).records;
        if (records.empty())
            return std::nullopt;
        newest = std::move(records.back());
    }
    if (!newest->damaged)
        newest->damaged = newest->state != RecordState::Made || !RecordIntact(history, *newest) ||
                          !RecordOfThisForm(history, *newest);
    return newest;
}

// A byte as C writes it in octal: "\\033".
std::string Octal(unsigned char c)
{
    const char digits[] = "01234567";
    return std::string{'\\', digits[c >> 6], digits[(c >> 3) & 7], digits[c & 7]};
}

// The length of the valid UTF-8 character that `text` begins with, and its
// code point; 0 for a byte that begins none (a stray continuation, an
// overlong form, a surrogate, one past U+10FFFF, one cut off).
std::size_t Utf8Character(std::string_view text, char32_t& point)
{
    const auto byte = [&](std::size_t at) { return static_cast<unsigned char>(text[at]); };
    const unsigned char lead = byte(0);
    std::size_t length = 0;
    // The bounds of the second byte, where they are narrower than 80-BF.
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        point = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        point = lead & 0x0F;
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        point = lead & 0x07;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    if (text.size() < length || byte(1) < low || byte(1) > high)
        return 0;
    for (std::size_t at = 1; at < length; ++at) {
        if ((byte(at) & 0xC0) != 0x80)
            return 0;
        point = point << 6 | (byte(at) & 0x3F);
    }
    return length;
}

// Characters that a terminal or a window acts on instead of showing: the
// C1 controls, the bidirectional formatting characters, which reorder the
// text around them, and the line and paragraph separators.
bool ActedOn(char32_t point)
{
    return (point >= 0x80 && point <= 0x9F) || point == 0x061C || point == 0x200E || point == 0x200F ||
           (point >= 0x2028 && point <= 0x202E) || (point >= 0x2066 && point <= 0x2069);
}

} // namespace

std::string NewBlocksText(const RecordedChange& change)
{
    if (change.copies > 1)
        return CopiesAndBlocksText(change.copies, change.blocks);
    if (change.first == change.last)
        return std::to_string(change.first);
    return std::to_string(change.first) + "-" + std::to_string(change.last);
}

std::string LocalTimeText(std::int64_t time)
{
    const auto since = static_cast<std::time_t>(time);
    char when[32] = "?";
    if (const std::tm* local = std::localtime(&since))
        std::strftime(when, sizeof when, "%Y-%m-%d %H:%M:%S", local);
    return when;
}

std::string ShownOrigin(const std::string& origin)
{
    std::string shown;
    for (std::size_t at = 0; at < origin.size();) {
        const auto c = static_cast<unsigned char>(origin[at]);
        if (c < 0x80) {
            ++at;
            if (c == '\n')
                shown += "\\n";
            else if (c == '\t')
                shown += "\\t";
            else if (c == '\r')
                shown += "\\r";
            else if (c < 0x20 || c == 0x7F)
                shown += Octal(c);
            else
                shown += static_cast<char>(c);
            continue;
        }
        char32_t point = 0;
        const std::size_t length = Utf8Character(std::string_view(origin).substr(at), point);
        if (length == 0) {
            shown += Octal(c);
            ++at;
        } else if (ActedOn(point)) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(point));
            shown += escaped;
            at += length;
        } else {
            shown.append(origin, at, length);
            at += length;
        }
    }
    return shown;
}

std::string ChangeLine(const RecordedChange& change)
{
    if (change.damaged)
        return (change.origin.empty() ? "(when unknown)" : LocalTimeText(change.time)) + "  (damaged: cannot be read)";
    return LocalTimeText(change.time) + "  " + ShownOrigin(change.origin) + "  " + NewBlocksText(change);
}

bool AnyChangeRecorded()
{
    const auto file = OpenIndexFileForReading();
    const std::unique_ptr<TFileStream> history = HistoryBeside(*file, TFileMode::OpenRead);
    return history && history->Size() > 0;
}

std::vector<RecordedChange> RecordedChanges()
{
    const auto file = OpenIndexFileForReading();
    const std::unique_ptr<TFileStream> history = HistoryBeside(*file, TFileMode::OpenRead);
    const std::vector<Record> records = history ? AllRecords(*history).records : std::vector<Record>{};
    std::vector<RecordedChange> changes;
    for (auto record = records.rbegin(); record != records.rend(); ++record) {
        // A record being taken back by another is no change.
        if (record->damaged || record->state == RecordState::Made)
            changes.push_back(Described(*record));
    }
    return changes;
}

UndoOutcome UndoNewestChange(UndoMode mode, const std::optional<RecordedChange>& expected)
{
    const bool look = mode == UndoMode::DryRun;
    const auto file = look ? OpenIndexFileForReading() : OpenIndexFile();
    const std::unique_ptr<TFileStream> history = HistoryBeside(*file, look ? TFileMode::OpenRead : TFileMode::OpenWrite);
    const std::optional<Record> found = history ? NewestOf(*history) : std::nullopt;
    if (!found)
        return {};
    const Record& newest = *found;
    UndoOutcome outcome{Described(newest), std::nullopt, std::nullopt};
    if (expected && *expected != *outcome.change) {
        outcome.refusal = NewestChangedText;
        return outcome;
    }
    if (mode == UndoMode::Forget) {
        CutBefore(*history, newest);
        history->Flush();
        return outcome;
    }
    if (newest.damaged) {
        outcome.refusal = UnreadableChangeText(newest.head.ranges.empty() ? std::nullopt
                                                                          : std::optional(LocalTimeText(newest.head.time)));
        return outcome;
    }
    if ((outcome.changedBlock = FirstChangedBlock(*file, *history, newest, {"checking", 1, look ? 1 : 2}))) {
        outcome.refusal = UndoRefusedText(*outcome.changedBlock);
        return outcome;
    }
    if (look)
        return outcome;
    // From here the undoing is a change of its own: once Undoing is on
    // disk, the next open finishes it, whatever stops it.
    const InterruptHold hold;
    try {
        WriteState(*history, newest, RecordState::Undoing);
        history->Flush();
    } catch (const EWriteError&) {
        throw EWriteError("Stream write error; whether the change is taken back is settled the next time " +
                          file->FileName() + " is opened");
    }
    try {
        PlayBackRecord(*file, *history, newest, {"undoing", 2, 2});
    } catch (...) {
        throw EWriteError("Stream write error; the change will be taken back the next time " + file->FileName() +
                          " is opened");
    }
    // Flushed before "Усё!": after it, a power cut must not bring back a
    // change as being taken back. The old bytes are on disk already, so a
    // failure here leaves the record Undoing, which the next open finishes.
    try {
        CutBefore(*history, newest);
        history->Flush();
    } catch (const Exception&) {
        throw EWriteError("Stream write error; the change was taken back, and its record goes the next time " +
                          file->FileName() + " is opened");
    }
    return outcome;
}
