#include "index/Journal.h"

#include "index/BlockLayout.h"
#include "index/Messages.h"
#include "platform/Exception.h"
#include "platform/Files.h"
#include "platform/InterruptHold.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <exception>
#include <optional>
#include <string>

namespace {

constexpr std::array<unsigned char, 8> HeadMark = {'B', 'R', 'V', 'K', 'J', 'R', 'N', '1'};
constexpr std::array<unsigned char, 8> EndMark = {'B', 'R', 'V', 'K', 'E', 'N', 'D', '1'};

// The mark, the index file's size, the range's offset and length, the block
// size: 8 bytes each.
constexpr std::size_t HeaderSize = 40;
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

struct Header {
    std::int64_t fileSize = 0;
    std::int64_t offset = 0;
    std::int64_t length = 0;
};

std::array<unsigned char, HeaderSize> EncodeHeader(const Header& header)
{
    std::array<unsigned char, HeaderSize> bytes{};
    std::copy(HeadMark.begin(), HeadMark.end(), bytes.begin());
    PutInteger(&bytes[8], static_cast<std::uint64_t>(header.fileSize), 8);
    PutInteger(&bytes[16], static_cast<std::uint64_t>(header.offset), 8);
    PutInteger(&bytes[24], static_cast<std::uint64_t>(header.length), 8);
    PutInteger(&bytes[32], BlockSize, 8);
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

// The header of the journal beside `file` when it is sealed; nothing when it
// is not, and may go. A sealed journal that this version cannot play back
// onto `file` is an error, and stays.
std::optional<Header> ReadSealedJournal(TFileStream& journal, const TFileStream& file)
{
    const std::int64_t size = journal.Size();
    if (!Sealed(journal, size))
        return std::nullopt;
    const auto notOurs = [&] { RaiseNotPlayable(journal, file, "it is written in a form this version does not read"); };
    const std::int64_t records = size - static_cast<std::int64_t>(HeaderSize + TrailerSize);
    std::array<unsigned char, HeaderSize> head{};
    journal.Seek(0);
    journal.ReadBuffer(head.data(), head.size());
    if (!std::equal(HeadMark.begin(), HeadMark.end(), head.begin()))
        notOurs();
    if (GetInteger(&head[32], 8) != BlockSize)
        RaiseNotPlayable(journal, file, "its blocks are of " + std::to_string(GetInteger(&head[32], 8)) + " bytes");
    const Header header{static_cast<std::int64_t>(GetInteger(&head[8], 8)),
                        static_cast<std::int64_t>(GetInteger(&head[16], 8)),
                        static_cast<std::int64_t>(GetInteger(&head[24], 8))};
    // Any bytes may stand here: nothing is added that could overflow.
    if (records < static_cast<std::int64_t>(RecordSize) || records % static_cast<std::int64_t>(RecordSize) != 0 ||
        header.offset < 0 || header.offset % BlockSize != 0 || header.length <= 0 ||
        header.length % BlockSize != 0 || header.offset > header.fileSize ||
        header.length > header.fileSize - header.offset)
        notOurs();
    std::int64_t blocks = 0;
    std::array<unsigned char, 4> repeats{};
    const auto recordsEnd = static_cast<std::int64_t>(HeaderSize) + records;
    for (auto at = static_cast<std::int64_t>(HeaderSize); at < recordsEnd; at += static_cast<std::int64_t>(RecordSize)) {
        journal.Seek(at);
        journal.ReadBuffer(repeats.data(), repeats.size());
        const auto count = static_cast<std::int64_t>(GetInteger(repeats.data(), 4));
        if (count == 0)
            notOurs();
        blocks += count;
    }
    if (blocks != header.length / BlockSize)
        notOurs();
    if (header.fileSize != file.Size())
        RaiseNotPlayable(journal, file,
                         "it was made for a file of " + std::to_string(header.fileSize) + " bytes, and " +
                             file.FileName() + " has " + std::to_string(file.Size()));
    return header;
}

// Writes the old bytes that the whole journal `journal` holds back over the
// range of `file`, and flushes them.
void PlayBack(TFileStream& file, TFileStream& journal, const Header& header)
{
    std::vector<unsigned char> chunk;
    std::array<unsigned char, RecordSize> record{};
    std::int64_t at = header.offset;
    journal.Seek(HeaderSize);
    while (at < header.offset + header.length) {
        journal.ReadBuffer(record.data(), record.size());
        auto repeats = static_cast<std::int64_t>(GetInteger(record.data(), 4));
        // A long run is written a chunk of copies at a time.
        const std::int64_t copies = std::min(repeats, ChunkBlocks);
        chunk.resize(static_cast<std::size_t>(copies * BlockSize));
        for (std::int64_t i = 0; i < copies; ++i)
            std::memcpy(chunk.data() + i * BlockSize, record.data() + 4, BlockSize);
        while (repeats > 0) {
            const std::int64_t now = std::min(copies, repeats);
            file.Seek(at);
            file.WriteBuffer(chunk.data(), static_cast<std::size_t>(now * BlockSize));
            at += now * BlockSize;
            repeats -= now;
        }
    }
    file.Flush();
}

// Opens the journal `name` beside `file` and plays it back when it is
// sealed; nothing when it is not. Returns the header of what was played back.
std::optional<Header> PlayBackIfSealed(TFileStream& file, const std::string& name)
{
    TFileStream journal(name, TFileMode::OpenRead);
    const std::optional<Header> header = ReadSealedJournal(journal, file);
    if (header)
        PlayBack(file, journal, *header);
    return header;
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

JournalWriter::JournalWriter(TFileStream& file, std::int64_t offset, std::int64_t length)
    : file_(file), journalName_(JournalNameOf(file))
{
    const auto header = EncodeHeader({file.Size(), offset, length});
    out_.assign(header.begin(), header.end());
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
    const std::optional<Header> undone = PlayBackIfSealed(file, journal);
    RemoveJournal(journal);
    if (!undone)
        return std::nullopt;
    return CopyUndoneText(BlockNumberAt(undone->offset), BlockNumberAt(undone->offset + undone->length) - 1);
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
