#pragma once

#include "platform/SystemFile.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

/// How a file stream takes its file.
enum class TFileMode {
    /// An existing file, for reading and writing, held exclusively: while it
    /// is open, no other open of the file by this program, or by a tool that
    /// respects file locks, succeeds. Where the name is missing, one that
    /// differs from it in letter case alone stands for it.
    OpenExclusive,
    /// The same, by that very name.
    OpenExclusiveAsNamed,
    /// An existing file, for reading only, held shared: other readers may
    /// open it beside, one who would hold it exclusively may not.
    OpenShared,
    /// An existing file, for reading only, with no hold of its own: for a
    /// file of the program's own beside one that it holds already, never
    /// reached through a symbolic link.
    OpenRead,
    /// An existing file, for reading and writing, with no hold of its own:
    /// for a file of the program's own beside one that it holds
    /// exclusively, never reached through a symbolic link.
    OpenWrite,
    /// An existing file that a user names (a plan), for reading only, with
    /// no hold of its own, past any symbolic link.
    OpenReadHanded,
    /// A new file, for reading and writing; one of the name must not exist.
    Create,
};

/// A file opened by name. Reads and writes move all the bytes asked for or
/// raise. Positions are 64-bit on every build.
///
/// Large writes are pushed towards the disk as they go, so that a flush
/// after many megabytes waits for little more than the last of them.
///
/// Small reads are served from a read-ahead buffer of 8 KiB: reading a block
/// entry by entry costs one system call, not one per entry. Reads as large
/// as the buffer or larger go straight into the caller's memory. Nobody else
/// writes the file while it is held, and every write through the stream
/// drops the buffer, so what is read is always what the file holds.
class TFileStream {
public:
    /// Opens `fileName` as `mode` says.
    /// @throws EFOpenError "Cannot open file <fileName>" when the file is
    ///         missing, not a regular file, read-only, held by another or
    ///         not accessible; EFLinkError when OpenRead or OpenWrite finds a
    ///         symbolic link at the name; EFCreateError "Cannot create file
    ///         <fileName>" when it cannot be made.
    explicit TFileStream(const std::string& fileName, TFileMode mode = TFileMode::OpenExclusive);

    /// Closes the file if Close has not, ignoring a failure: nothing can be
    /// reported on the way out of a failed run.
    ~TFileStream();

    TFileStream(const TFileStream&) = delete;
    TFileStream& operator=(const TFileStream&) = delete;

    /// The name the file was opened by.
    const std::string& FileName() const { return fileName_; }

    /// The path of the file itself: FileName() unless that names a symbolic
    /// link. @throws EFOpenError when it cannot be told
    std::string ResolvedName() const;

    /// The file's length in bytes. @throws EReadError
    std::int64_t Size() const;

    /// Sets the position, counted from the start of the file.
    void Seek(std::int64_t offset) { position_ = offset; }
    std::int64_t Position() const { return position_; }

    /// Reads exactly `count` bytes at the position and moves past them.
    /// @throws EReadError "Stream read error" on a failure or a short read.
    void ReadBuffer(void* buffer, std::size_t count);

    /// Reads exactly `count` bytes at `offset`, leaving the position and the
    /// read-ahead as they are: several threads may read so at once.
    /// @throws EReadError "Stream read error" on a failure or a short read.
    void ReadAt(std::int64_t offset, void* buffer, std::size_t count) const;

    /// Writes exactly `count` bytes at the position and moves past them.
    /// @throws EWriteError "Stream write error"
    void WriteBuffer(const void* buffer, std::size_t count);

    /// Copies `count` bytes from `source` to `target` of this file (the two
    /// stretches apart), inside the system where it can, through `scratch`
    /// (any size) where it cannot. Leaves the position after the target.
    /// @throws EReadError, EWriteError
    void CopyWithin(std::int64_t source, std::int64_t target, std::size_t count, std::span<unsigned char> scratch);

    /// Cuts the file to `size` bytes. @throws EWriteError
    void SetSize(std::int64_t size);

    /// When the file was last written. @throws EReadError
    sysfile::FileTime ModificationTime() const;

    /// Sets when the file was last written (a time ModificationTime gave).
    /// @throws EWriteError
    void SetModificationTime(sysfile::FileTime time);

    /// Pushes written bytes to stable storage. @throws EWriteError
    void Flush();

    /// Closes the file and releases it. @throws EWriteError when the system
    /// reports a failure; the file is released all the same.
    void Close();

private:
    // Fills the read-ahead buffer from `position_` with at least `count` bytes.
    void FillReadAhead(std::size_t count);
    // Notes `count` bytes written from `offset` on, and has the system start
    // writing them out once enough has gathered.
    void Written(std::int64_t offset, std::size_t count);

    sysfile::Handle handle_ = -1;
    std::string fileName_;
    bool open_ = false;
    std::int64_t position_ = 0;
    std::vector<unsigned char> readAhead_;
    std::int64_t readAheadStart_ = 0;
    // The stretch written since the system last started writing out, and
    // how many bytes went into it.
    std::int64_t unsentFrom_ = 0;
    std::int64_t unsentTo_ = 0;
    std::int64_t unsentBytes_ = 0;
};
