#pragma once

#include "index/Checksum.h"
#include "platform/FileStream.h"

#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// A copy is all or nothing even when the process or the machine stops in
// the middle of it. Before the first byte of the new range changes, the
// range's old bytes go to a journal beside "Anim.idx" and are pushed to
// stable storage, the journal's name too, sealed by an end mark and a
// checksum. Once the new bytes are flushed, the end mark is overwritten and
// that is flushed: the commit point, before which the copy is undone and
// after which it stands. Whoever opens "Anim.idx" next and finds a sealed
// journal writes the old bytes back. One that is not sealed was cut off
// before the file was touched, or after the commit point, and is only
// removed.
//
// The journal: a header (a mark, the index file's size, the block size, the
// number of ranges), each range's byte offset and length, then the old
// blocks of all the ranges in that order, each with how many times it
// repeats (a run of identical blocks, such as empty ones, is kept once, even
// when it spans ranges), then an end mark and a checksum of everything
// before it. A plan of many copies is one journal of many ranges. Journals
// of one range in the earlier form (its offset and length in the header) are
// still played back.

/// The journal of the index file `file`: its name with "-journal" after it,
/// beside it ("Anim.idx-journal"). Beside the file itself, where a symbolic
/// link was opened, so that every name of the file finds the same journal.
std::string JournalNameOf(const TFileStream& file);

/// The error of a failed copy in `file` that could not be put back at once:
/// the journal stays, and the next open of the file undoes the copy.
std::string UndoPendingText(const TFileStream& file);

/// A stretch of the index file that a copy writes, in bytes.
struct JournalRange {
    std::int64_t offset = 0;
    std::int64_t length = 0;
};

/// The journal of the copies onto `ranges` of the held index file `file`
/// (block-aligned, none overlapping another). Its records are kept in
/// memory while they fit, and the file is made only when they outgrow it or
/// at the commit, so that copies refused while their ranges are checked
/// leave no trace.
class JournalWriter {
public:
    /// @throws EFOpenError when the file's own path cannot be told
    JournalWriter(TFileStream& file, const std::vector<JournalRange>& ranges);
    JournalWriter(TFileStream& file, std::int64_t offset, std::int64_t length)
        : JournalWriter(file, {{offset, length}})
    {
    }
    /// A journal never committed, or committed and not finished or put back
    /// for a reason that left it whole, is handled here: the first is
    /// removed, the second stays for the next open.
    ~JournalWriter();
    JournalWriter(const JournalWriter&) = delete;
    JournalWriter& operator=(const JournalWriter&) = delete;

    /// Adds the old bytes of the next `count` blocks of the ranges, taken in
    /// their order. A failure to make or write the journal meanwhile is kept
    /// for Commit.
    void Append(const unsigned char* blocks, std::int64_t count);

    /// Seals the journal and pushes it, and its name, to stable storage:
    /// from then on the range may change.
    /// @throws EFCreateError "Cannot create file Anim.idx-journal", EWriteError
    void Commit();

    /// Once the new bytes are flushed: unseals the journal and flushes it,
    /// and the copy is made; then removes it.
    /// @throws EWriteError when that flush fails (the old bytes are then
    ///         written back at once), UndoPendingText when that fails too
    void Finish();

    /// After a write or flush of the range failed: writes the old bytes back
    /// from the journal (never trusting a second flush of pages whose flush
    /// failed) and flushes them, then removes the journal.
    /// @throws EWriteError UndoPendingText when that fails too
    void PutBack();

private:
    void EmitRun();
    void WriteOut();

    TFileStream& file_;
    std::string journalName_;
    std::unique_ptr<TFileStream> journal_;
    std::vector<unsigned char> run_;  // the block of the run being counted
    std::uint32_t runLength_ = 0;
    std::vector<unsigned char> out_;  // records not yet written
    std::int64_t written_ = 0;        // bytes of the journal written
    std::exception_ptr failure_;      // of making or writing it, for Commit
    Checksum checksum_;
    bool committed_ = false;
    bool done_ = false;
};

/// Looks for a journal beside the index file `file`, held exclusively, and,
/// when it is sealed, writes its old bytes back, flushes them and removes it.
/// A journal that is not sealed is removed. Returns the notice for the user
/// of a copy or a plan undone, to be shown once the file is let go.
/// @throws EFOpenError, EReadError, EWriteError, EFDeleteError; EJournalError
///         when the journal is sealed but cannot be played back onto `file`
///         (another form, another block size, another file size): it stays
std::optional<std::string> RecoverInterruptedCopy(TFileStream& file);

/// Whether a sealed journal lies beside `file`, held shared at least. One
/// that is not sealed is removed.
/// @throws as RecoverInterruptedCopy
bool SealedJournalBeside(const TFileStream& file);
