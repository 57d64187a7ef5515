#include "index/history/JournalWriter.h"

#include "platform/Exception.h"
#include "platform/Files.h"
#include "platform/InterruptHold.h"

#include <array>
#include <chrono>
#include <cstring>

namespace {

// A record gathers in memory up to about this much before it is written
// to the history: one of more is a change of thousands of old blocks that
// are all different, whose refusal then leaves the history's time changed.
constexpr std::size_t OutLimit = 16 << 20;

// How much a history that could not be trimmed grows before the next try.
constexpr std::int64_t TrimRetryStep = 1 << 20;

std::int64_t SecondsNow()
{
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

} // namespace

std::string UndoPendingText(const TFileStream& file)
{
    return "Stream write error; the interrupted copy will be undone the next time " + file.FileName() +
           " is opened";
}

std::string OutcomeUnsettledText(const TFileStream& file)
{
    return "Stream write error; whether the copy stands is settled the next time " + file.FileName() +
           " is opened";
}

JournalWriter::JournalWriter(TFileStream& file, const std::vector<JournalRange>& ranges, const std::string& origin)
    : file_(file), historyName_(HistoryNameOf(file))
{
    record_.start = -1;  // known once the history is open
    const std::int64_t time = SecondsNow();
    out_ = EncodeHead(file.Size(), time, origin, ranges);
    record_.head.fileSize = file.Size();
    record_.head.time = time;
    record_.head.origin = KeptOrigin(origin);
    record_.head.ranges = ranges;
    for (const JournalRange& range : ranges)
        record_.head.blocks += range.length / BlockSize;
    record_.head.oldAt = static_cast<std::int64_t>(out_.size());
    run_.resize(BlockSize);
}

JournalWriter::~JournalWriter()
{
    if (!committed_ && !done_)
        TakeOut();
}

void JournalWriter::TakeOut()
{
    if (!history_ || record_.start < 0)
        return;
    // The index file holds its old bytes: never touched, or put back.
    // Taking the record out again is tidiness; should that fail, the next
    // open cuts off a record cut off, and puts a sealed one's old bytes
    // back over themselves.
    try {
        if (created_) {
            history_.reset();
            RemoveFile(historyName_);
        } else {
            history_->SetSize(record_.start);
        }
    } catch (const Exception&) {
    }
}

void JournalWriter::EmitRun()
{
    if (runLength_ == 0)
        return;
    EncodeOldBlock(out_, runLength_, run_.data());
    runLength_ = 0;
    if (out_.size() >= OutLimit)
        WriteOut();
}

void JournalWriter::WriteOut()
{
    checksum_.Add(out_.data(), out_.size());
    // A history that cannot be opened or written while the ranges are still
    // checked is no answer yet, since a refusal found later is the answer:
    // the failure waits for the commit.
    if (!failure_) {
        try {
            if (!history_) {
                if (FileExists(historyName_)) {
                    history_ = std::make_unique<TFileStream>(historyName_, TFileMode::OpenWrite);
                    // The newest record stands whole at the end: the open
                    // that took the index file cut off anything after it.
                    record_.start = history_->Size();
                } else {
                    history_ = std::make_unique<TFileStream>(historyName_, TFileMode::Create);
                    created_ = true;
                    record_.start = 0;
                }
            }
            history_->Seek(record_.start + written_);
            history_->WriteBuffer(out_.data(), out_.size());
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

void JournalWriter::Commit(const std::vector<std::uint32_t>& digests)
{
    // Read before the file's first write, for a putting back to leave it
    // as it found it.
    modified_ = file_.ModificationTime();
    EmitRun();
    const std::vector<unsigned char> digestBytes = EncodeDigests(digests);
    out_.insert(out_.end(), digestBytes.begin(), digestBytes.end());
    WriteOut();
    if (failure_)
        std::rethrow_exception(failure_);
    // A request to stop that came while the record was gathered or written
    // is answered before it is sealed and flushed: a record of many
    // different old blocks takes a while to reach the disk.
    InterruptionPoint();
    record_.length = written_ + static_cast<std::int64_t>(TrailerSize);
    record_.digestsLength = static_cast<std::int64_t>(digestBytes.size());
    record_.state = RecordState::Pending;
    const auto trailer = EncodeTrailer(checksum_.Value(), record_.length, record_.digestsLength, RecordState::Pending);
    history_->WriteBuffer(trailer.data(), trailer.size());
    history_->Flush();
    // The history's name is flushed with its first record: a history found
    // empty may be one that a run killed before its flush of the folder
    // made (the open that took the file cut its record off). A trim whose
    // flush failed leaves a sign that the next open flushes (Recovery.h).
    if (record_.start == 0)
        FlushFolderOf(historyName_);
    committed_ = true;
}

void JournalWriter::Finish()
{
    // The commit point: once the state Made is on disk, the next open
    // leaves the change standing.
    try {
        WriteState(*history_, record_, RecordState::Made);
        history_->Flush();
    } catch (const EWriteError&) {
        // Whether Made reached the disk cannot be told. Pending is written
        // and flushed again before any old byte goes back, so that a power
        // cut meanwhile still finds the change to undo; if that cannot be
        // made sure, the file stays as it is, the change whole and flushed.
        try {
            WriteState(*history_, record_, RecordState::Pending);
            history_->Flush();
        } catch (const EWriteError&) {
            done_ = true;
            throw EWriteError(OutcomeUnsettledText(file_));
        }
        PutBack();
        throw EWriteError("Stream write error");
    }
    done_ = true;
    history_.reset();
    // Trimmed when this change takes the history past its limit, which is
    // told should the trim fail, and again each time it grows by another
    // step: a trim that failed (no room, no new file allowed, another
    // program holding the history) costs nothing to the changes between.
    const bool crossed = record_.start <= HistoryLimit;
    if (record_.End() > HistoryLimit && (crossed || record_.start / TrimRetryStep != record_.End() / TrimRetryStep))
        TrimHistory(historyName_, HistoryLimit, HistoryTrimmedSize, crossed);
}

void JournalWriter::Withdraw()
{
    TakeOut();
    done_ = true;
}

void JournalWriter::PutBack()
{
    // The record was sealed when committed; read back otherwise, the disk
    // is failing, and nothing better than the error can be done.
    try {
        if (!RecordIntact(*history_, record_))
            throw EWriteError(UndoPendingText(file_));
        PlayBackRecord(file_, *history_, record_);
    } catch (...) {
        throw EWriteError(UndoPendingText(file_));
    }
    done_ = true;
    // Backup and synchronisation tools go by the modification time: the
    // file is left as it was found in that too. Should that fail, its bytes
    // are as they were all the same.
    try {
        file_.SetModificationTime(modified_);
    } catch (const Exception&) {
    }
    // Not flushed: should the record come back after a power cut, it puts
    // back the bytes the file holds already.
    TakeOut();
}
