#pragma once

#include "index/Checksum.h"
#include "index/history/History.h"
#include "index/history/RecordFormat.h"
#include "platform/FileStream.h"

#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// A change is all or nothing even when the process or the machine stops in
// the middle of it, and can be taken back afterwards. Before the first byte
// of its new ranges changes, a record of it is appended to the history
// beside "Anim.idx" (History.h): the ranges' old bytes and digests of the
// new ones, sealed by a checksum, in the state Pending, and pushed to
// stable storage, the history's name too when it is new. Once the new bytes
// are flushed, the state becomes Made and that is flushed: the commit
// point, before which the change is undone by the next open and after which
// it stands, recorded for `undo`.

/// The error of a failed change in `file` that could not be put back at
/// once: its record stays, and the next open of the file undoes it.
std::string UndoPendingText(const TFileStream& file);

/// The error of a change in `file` whose commit point could not be told
/// flushed, nor taken back: the next open finds it made or undoes it.
std::string OutcomeUnsettledText(const TFileStream& file);

/// The record of the change onto `ranges` of the held index file `file`
/// (block-aligned, in order, none overlapping another, each with the offset
/// of the blocks copied onto it), made by `origin` (the command
/// and its numbers, say). It is kept in memory while it fits, and written
/// to the history only at the commit, so that changes refused while their
/// ranges are checked leave the history as it was.
class JournalWriter {
public:
    /// @throws EFOpenError when the file's own path cannot be told
    JournalWriter(TFileStream& file, const std::vector<JournalRange>& ranges, const std::string& origin);
    /// A record never committed is taken out of the history again; one
    /// committed and neither finished nor put back stays for the next open.
    ~JournalWriter();
    JournalWriter(const JournalWriter&) = delete;
    JournalWriter& operator=(const JournalWriter&) = delete;

    /// Adds the old bytes of the next `count` blocks of the ranges, taken in
    /// their order. A failure to write the history meanwhile is kept for
    /// Commit.
    void Append(const unsigned char* blocks, std::int64_t count);

    /// Seals the record with the digests of the new blocks the change will
    /// write (BlockDigest, in the order of the ranges) and pushes it to
    /// stable storage: from then on the ranges may change. A request to stop
    /// (InterruptionPoint) that came before it is sealed leaves it
    /// uncommitted.
    /// @throws EFCreateError "Cannot create file Anim.idx-history", EFOpenError, EWriteError,
    ///         EInterrupted
    void Commit(const std::vector<std::uint32_t>& digests);

    /// After Commit, before any byte of the ranges changed: takes the record
    /// out of the history again, as one never committed.
    void Withdraw();

    /// Once the new bytes are flushed: marks the record made and flushes
    /// that, and the change stands. Then trims the history if it has grown
    /// past its limit.
    /// @throws EWriteError when that flush fails (the old bytes are then
    ///         written back at once), UndoPendingText when that fails too,
    ///         OutcomeUnsettledText when the record cannot be sealed again
    void Finish();

    /// After a write or flush of the ranges failed: writes the old bytes
    /// back from the record (never trusting a second flush of pages whose
    /// flush failed) and flushes them, sets the file's modification time
    /// back, then takes the record out (a history made for it with it).
    /// @throws EWriteError UndoPendingText when that fails too
    void PutBack();

private:
    void EmitRun();
    void TakeOut();
    void WriteOut();

    TFileStream& file_;
    std::string historyName_;
    std::unique_ptr<TFileStream> history_;
    bool created_ = false;            // the history was made for this record
    Record record_;                   // where it goes, and its head
    std::vector<unsigned char> run_;  // the block of the run being counted
    std::uint32_t runLength_ = 0;
    std::vector<unsigned char> out_;  // bytes not yet written
    std::int64_t written_ = 0;        // bytes of the record written
    std::exception_ptr failure_;      // of writing it, for Commit
    Checksum checksum_;
    sysfile::FileTime modified_ = 0;  // the index file's, before the change
    bool committed_ = false;
    bool done_ = false;
};
