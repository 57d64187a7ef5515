#include "index/Journal.h"

#include "index/BlockLayout.h"
#include "index/Messages.h"
#include "platform/Exception.h"
#include "platform/Files.h"
#include "platform/InterruptHold.h"
#include "platform/ShowMessage.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <exception>
#include <optional>
#include <string>

namespace {

constexpr std::array<unsigned char, 8> HeadMark = {'B', 'R', 'V', 'K', 'J', 'R', 'N', '2'};
constexpr std::array<unsigned char, 8> EndMark = {'B', 'R', 'V', 'K', 'E', 'N', 'D', '1'};
// The earlier form: one range, whose offset and length the header holds.
constexpr std::array<unsigned char, 8> OneRangeMark = {'B', 'R', 'V', 'K', 'J', 'R', 'N', '1'};

// The mark, the index file's size, the block size, the number of ranges: 8
// bytes each; then each range's offset and length, 8 bytes each.
constexpr std::size_t HeaderSize = 32;
constexpr std::size_t RangeSize = 16;
// The earlier form's header: the mark, the file's size, the range's offset
// and length, the block size.
constexpr std::size_t OneRangeHeaderSize = 40;
// A record: how many times the block repeats (4 bytes), then the block.
constexpr std::size_t RecordSize = 4 + BlockSize;
// The end mark and the checksum.
constexpr std::size_t TrailerSize = 16;
// Records gather in memory up to about this much before they are written.
constexpr std::size_t OutLimit = 1 << 20;

void PutInteger(unsigned char* at, std::uint64_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        at[i] = static_cast<unsigned char>(value >> 8 * i);
}

std::uint64_t GetInteger(const unsigned char* at, int bytes)
{
    std::uint64_t value = 0;
    for (int i = bytes - 1; i >= 0; --i)
        value = value << 8 | at[i];
    return value;
}

// What a sealed journal records: the file's size, the ranges, and where
// their records begin.
struct Recorded {
    std::int64_t fileSize = 0;
    std::vector<JournalRange> ranges;
    std::int64_t records = 0;
};

std::vector<unsigned char> EncodeHeader(std::int64_t fileSize, const std::vector<JournalRange>& ranges)
{
    std::vector<unsigned char> bytes(HeaderSize + RangeSize * ranges.size());
    std::copy(HeadMark.begin(), HeadMark.end(), bytes.begin());
    PutInteger(&bytes[8], static_cast<std::uint64_t>(fileSize), 8);
    PutInteger(&bytes[16], BlockSize, 8);
    PutInteger(&bytes[24], ranges.size(), 8);
    unsigned char* at = &bytes[HeaderSize];
    for (const JournalRange& range : ranges) {
        PutInteger(at, static_cast<std::uint64_t>(range.offset), 8);
        PutInteger(at + 8, static_cast<std::uint64_t>(range.length), 8);
        at += RangeSize;
    }
    return bytes;
}

// Whether the journal is sealed: its end mark stands at its end, and the
// checksum after it is that of every byte before it. Nothing else of it is
// trusted before that, so a journal of a form this version does not know is
// still told apart from one that was cut off.
bool Sealed(TFileStream& journal, std::int64_t size)
{
    if (size < static_cast<std::int64_t>(HeaderSize + TrailerSize))
        return false;
    const std::int64_t body = size - static_cast<std::int64_t>(TrailerSize);
    std::array<unsigned char, TrailerSize> trailer{};
    journal.Seek(body);
    journal.ReadBuffer(trailer.data(), trailer.size());
    if (!std::equal(EndMark.begin(), EndMark.end(), trailer.begin()))
        return false;
    Checksum checksum;
    std::vector<unsigned char> piece(std::min<std::int64_t>(body, 64 * 1024));
    journal.Seek(0);
    for (std::int64_t at = 0; at < body;) {
        const auto now = static_cast<std::size_t>(std::min<std::int64_t>(body - at, static_cast<std::int64_t>(piece.size())));
        journal.ReadBuffer(piece.data(), now);
        checksum.Add(piece.data(), now);
        at += static_cast<std::int64_t>(now);
    }
    return GetInteger(&trailer[8], 8) == checksum.Value();
}

[[noreturn]] void RaiseNotPlayable(const TFileStream& journal, const TFileStream& file, const std::string& why)
{
    throw EJournalError("Cannot undo the interrupted copy that " + journal.FileName() + " records: " + why +
                        "; it is kept, and " + file.FileName() + " is left as it is");
}

// What the journal beside `file` records when it is sealed; nothing when
// it is not, and may go. A sealed journal that this version cannot play back
// onto `file` is an error, and stays.
std::optional<Recorded> ReadSealedJournal(TFileStream& journal, const TFileStream& file)
{
    const std::int64_t size = journal.Size();
    if (!Sealed(journal, size))
        return std::nullopt;
    const auto notOurs = [&] { RaiseNotPlayable(journal, file, "it is written in a form this version does not read"); };
    const std::int64_t body = size - static_cast<std::int64_t>(TrailerSize);
    std::array<unsigned char, OneRangeHeaderSize> head{};
    journal.Seek(0);
    journal.ReadBuffer(head.data(), HeaderSize);  // a sealed journal holds more
    Recorded recorded;
    std::uint64_t blockSize = 0;
    if (std::equal(HeadMark.begin(), HeadMark.end(), head.begin())) {
        blockSize = GetInteger(&head[16], 8);
        const std::uint64_t ranges = GetInteger(&head[24], 8);
        // Any bytes may stand here: nothing is added that could overflow.
        if (ranges == 0 || ranges > static_cast<std::uint64_t>(body - static_cast<std::int64_t>(HeaderSize)) / RangeSize)
            notOurs();
        std::vector<unsigned char> table(static_cast<std::size_t>(ranges) * RangeSize);
        journal.ReadBuffer(table.data(), table.size());
        for (std::size_t at = 0; at < table.size(); at += RangeSize)
            recorded.ranges.push_back({static_cast<std::int64_t>(GetInteger(&table[at], 8)),
                                       static_cast<std::int64_t>(GetInteger(&table[at + 8], 8))});
        recorded.records = static_cast<std::int64_t>(HeaderSize + table.size());
    } else if (body >= static_cast<std::int64_t>(OneRangeHeaderSize) &&
               std::equal(OneRangeMark.begin(), OneRangeMark.end(), head.begin())) {
        journal.ReadBuffer(&head[HeaderSize], OneRangeHeaderSize - HeaderSize);
        blockSize = GetInteger(&head[32], 8);
        recorded.ranges.push_back(
            {static_cast<std::int64_t>(GetInteger(&head[16], 8)), static_cast<std::int64_t>(GetInteger(&head[24], 8))});
        recorded.records = OneRangeHeaderSize;
    } else {
        notOurs();
    }
    if (blockSize != BlockSize)
        RaiseNotPlayable(journal, file, "its blocks are of " + std::to_string(blockSize) + " bytes");
    recorded.fileSize = static_cast<std::int64_t>(GetInteger(&head[8], 8));
    const std::int64_t records = body - recorded.records;
    if (records < static_cast<std::int64_t>(RecordSize) || records % static_cast<std::int64_t>(RecordSize) != 0)
        notOurs();
    std::int64_t recordBlocks = 0;
    std::array<unsigned char, 4> repeats{};
    for (std::int64_t at = recorded.records; at < body; at += static_cast<std::int64_t>(RecordSize)) {
        journal.Seek(at);
        journal.ReadBuffer(repeats.data(), repeats.size());
        const auto count = static_cast<std::int64_t>(GetInteger(repeats.data(), 4));
        if (count == 0)
            notOurs();
        recordBlocks += count;
    }
    // Each range lies in the file, and together they take every record's
    // blocks: the sum stops as soon as it passes them, so it cannot overflow.
    std::int64_t rangeBlocks = 0;
    for (const JournalRange& range : recorded.ranges) {
        if (range.offset < 0 || range.offset % BlockSize != 0 || range.length <= 0 || range.length % BlockSize != 0 ||
            range.offset > recorded.fileSize || range.length > recorded.fileSize - range.offset)
            notOurs();
        rangeBlocks += range.length / BlockSize;
        if (rangeBlocks > recordBlocks)
            notOurs();
    }
    if (rangeBlocks != recordBlocks)
        notOurs();
    if (recorded.fileSize != file.Size())
        RaiseNotPlayable(journal, file,
                         "it was made for a file of " + std::to_string(recorded.fileSize) + " bytes, and " +
                             file.FileName() + " has " + std::to_string(file.Size()));
    return recorded;
}

// Writes the old bytes that the whole journal `journal` holds back over the
// ranges of `file`, and flushes them.
void PlayBack(TFileStream& file, TFileStream& journal, const Recorded& recorded)
{
    std::vector<unsigned char> chunk;
    std::array<unsigned char, RecordSize> record{};
    std::int64_t repeats = 0;  // copies of the record's block still to write
    std::int64_t laidOut = 0;  // copies of it in `chunk`
    std::int64_t total = 0;
    for (const JournalRange& range : recorded.ranges)
        total += range.length / BlockSize;
    std::int64_t written = 0;
    journal.Seek(recorded.records);
    for (const JournalRange& range : recorded.ranges) {
        const std::int64_t end = range.offset + range.length;
        for (std::int64_t at = range.offset; at < end;) {
            if (repeats == 0) {
                journal.ReadBuffer(record.data(), record.size());
                repeats = static_cast<std::int64_t>(GetInteger(record.data(), 4));
                laidOut = 0;
            }
            // A long run is written a chunk of copies at a time.
            const std::int64_t now = std::min({repeats, ChunkBlocks, (end - at) / BlockSize});
            if (laidOut < now) {
                chunk.resize(std::max(chunk.size(), static_cast<std::size_t>(now * BlockSize)));
                for (; laidOut < now; ++laidOut)
                    std::memcpy(chunk.data() + laidOut * BlockSize, record.data() + 4, BlockSize);
            }
            file.Seek(at);
            file.WriteBuffer(chunk.data(), static_cast<std::size_t>(now * BlockSize));
            at += now * BlockSize;
            repeats -= now;
            written += now;
            ShowProgress("undoing", written, total);
        }
    }
    file.Flush();
}

// Opens the journal `name` beside `file` and plays it back when it is
// sealed; nothing when it is not. Returns what was played back.
std::optional<Recorded> PlayBackIfSealed(TFileStream& file, const std::string& name)
{
    TFileStream journal(name, TFileMode::OpenRead);
    std::optional<Recorded> recorded = ReadSealedJournal(journal, file);
    if (recorded)
        PlayBack(file, journal, *recorded);
    return recorded;
}

// Removes a journal whose old bytes are back in the file, flushed. Should
// it come back after a power cut, it writes back the bytes the file holds
// already: the folder's flush only spares that, and its failure is no error.
void RemoveJournal(const std::string& name)
{
    RemoveFile(name);
    try {
        FlushFolderOf(name);
    } catch (const EWriteError&) {
    }
}

} // namespace

std::string JournalNameOf(const TFileStream& file)
{
    return file.ResolvedName() + "-journal";
}

std::string UndoPendingText(const TFileStream& file)
{
    return "Stream write error; the interrupted copy will be undone the next time " + file.FileName() +
           " is opened";
}

JournalWriter::JournalWriter(TFileStream& file, const std::vector<JournalRange>& ranges)
    : file_(file), journalName_(JournalNameOf(file)), out_(EncodeHeader(file.Size(), ranges))
{
    run_.resize(BlockSize);
}

JournalWriter::~JournalWriter()
{
    const bool made = journal_ != nullptr;
    journal_.reset();
    if (committed_ || done_ || !made)
        return;
    // Never committed: the file was not touched, and the journal is not
    // sealed. Removing it is tidiness; should that fail, the next open finds
    // it not sealed and removes it then.
    try {
        RemoveFile(journalName_);
    } catch (const Exception&) {
    }
}

void JournalWriter::EmitRun()
{
    if (runLength_ == 0)
        return;
    const std::size_t at = out_.size();
    out_.resize(at + RecordSize);
    PutInteger(&out_[at], runLength_, 4);
    std::memcpy(&out_[at + 4], run_.data(), BlockSize);
    runLength_ = 0;
    if (out_.size() >= OutLimit)
        WriteOut();
}

void JournalWriter::WriteOut()
{
    checksum_.Add(out_.data(), out_.size());
    // The file is made only now, when the records outgrow memory or at the
    // commit: a range refused on the way leaves the folder as it was. A
    // journal that cannot be made or written while the range is still
    // checked is no answer yet, since a refusal found later is the answer:
    // the failure waits for the commit.
    if (!failure_) {
        try {
            if (!journal_)
                journal_ = std::make_unique<TFileStream>(journalName_, TFileMode::Create);
            journal_->WriteBuffer(out_.data(), out_.size());
            written_ += static_cast<std::int64_t>(out_.size());
        } catch (const Exception&) {
            failure_ = std::current_exception();
        }
    }
    out_.clear();
}

void JournalWriter::Append(const unsigned char* blocks, std::int64_t count)
{
    for (std::int64_t i = 0; i < count; ++i) {
        const unsigned char* block = blocks + i * BlockSize;
        if (runLength_ > 0 && std::memcmp(block, run_.data(), BlockSize) == 0) {
            ++runLength_;
            continue;
        }
        EmitRun();
        std::memcpy(run_.data(), block, BlockSize);
        runLength_ = 1;
    }
}

void JournalWriter::Commit()
{
    EmitRun();
    WriteOut();
    if (failure_)
        std::rethrow_exception(failure_);
    std::array<unsigned char, TrailerSize> trailer{};
    std::copy(EndMark.begin(), EndMark.end(), trailer.begin());
    PutInteger(&trailer[8], checksum_.Value(), 8);
    journal_->WriteBuffer(trailer.data(), trailer.size());
    journal_->Flush();
    FlushFolderOf(journalName_);
    committed_ = true;
}

void JournalWriter::Finish()
{
    // The commit point: once the journal's end mark is gone on disk, the
    // next open removes the journal instead of playing it back. Its removal
    // after that is tidiness, which a power cut may undo harmlessly.
    const std::array<unsigned char, 8> unsealed{};
    try {
        journal_->Seek(written_);
        journal_->WriteBuffer(unsealed.data(), unsealed.size());
        journal_->Flush();
    } catch (const EWriteError&) {
        // Whether the mark is gone on disk cannot be told: the copy is
        // undone now, so that the file says what the error says, with the
        // mark written back for the put-back to read.
        try {
            journal_->Seek(written_);
            journal_->WriteBuffer(EndMark.data(), EndMark.size());
        } catch (const EWriteError&) {
        }
        PutBack();
        throw EWriteError("Stream write error");
    }
    done_ = true;
    journal_.reset();
    try {
        RemoveFile(journalName_);
    } catch (const EFDeleteError&) {
    }
}

void JournalWriter::PutBack()
{
    // The journal was sealed when committed; read back otherwise, the disk
    // is failing, and nothing better than the error can be done.
    journal_.reset();
    bool putBack = false;
    try {
        putBack = PlayBackIfSealed(file_, journalName_).has_value();
        if (putBack)
            RemoveJournal(journalName_);
    } catch (const Exception&) {
        putBack = false;
    }
    if (!putBack)
        throw EWriteError(UndoPendingText(file_));
    done_ = true;
}

std::optional<std::string> RecoverInterruptedCopy(TFileStream& file)
{
    const std::string journal = JournalNameOf(file);
    if (!FileExists(journal))
        return std::nullopt;
    // Like a copy, a recovery is not cut short by a Ctrl-C.
    const InterruptHold hold;
    const std::optional<Recorded> undone = PlayBackIfSealed(file, journal);
    RemoveJournal(journal);
    if (!undone)
        return std::nullopt;
    if (undone->ranges.size() > 1)
        return PlanUndoneText(static_cast<std::int64_t>(undone->ranges.size()));
    const JournalRange& range = undone->ranges.front();
    return CopyUndoneText(BlockNumberAt(range.offset), BlockNumberAt(range.offset + range.length) - 1);
}

bool SealedJournalBeside(const TFileStream& file)
{
    const std::string name = JournalNameOf(file);
    if (!FileExists(name))
        return false;
    TFileStream journal(name, TFileMode::OpenRead);
    if (ReadSealedJournal(journal, file))
        return true;
    // Not sealed: cut off before the file was touched. Removing it changes
    // the folder, not the file, so a look may do it.
    journal.Close();
    RemoveFile(name);
    return false;
}
