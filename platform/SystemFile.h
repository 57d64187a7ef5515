#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <system_error>

/// The operating system's file calls, one thin function each. Every function
/// reports failure as a std::error_code and raises nothing; the file stream
/// above turns failures into the program's errors. One implementation per
/// system sits beside this header.
namespace sysfile {

/// A file descriptor on POSIX, a HANDLE on Windows.
using Handle = std::intptr_t;

/// Opens an existing regular file for reading and writing and takes it for
/// this process alone until Close. Never creates a file. Refuses a file that
/// has no write permission even where the caller could override it (as
/// std::errc::operation_not_permitted), one held by another (as
/// resource_unavailable_try_again) and anything but a regular file (a folder
/// as is_a_directory, others as invalid_argument). Where
/// `name` is missing and `otherCase` is true, one entry of the working
/// folder whose name differs from it in ASCII letter case alone stands for
/// it (on systems whose names keep their case). `opened` is the name opened.
std::error_code OpenExclusive(const std::string& name, bool otherCase, Handle& handle, std::string& opened);

/// Opens an existing regular file for reading only and holds it shared:
/// other readers may open it too, no one who takes it exclusively may
/// (OpenExclusive fails, and this fails while such a one holds it, as
/// resource_unavailable_try_again). Never needs write permission. Looks up
/// another letter case as OpenExclusive does.
std::error_code OpenShared(const std::string& name, Handle& handle, std::string& opened);

/// What the opens of the program's own files say where a symbolic link
/// stands at the name (on Windows, a reparse point that stands for another
/// name: a symbolic link, a junction): one that leads to something, or one
/// that leads nowhere. Errors of LinkCategory().
enum class LinkFound { ToSomething = 1, ToNothing };
const std::error_category& LinkCategory();
std::error_code MakeError(LinkFound found);

/// Opens an existing regular file for reading only, with no hold of its
/// own: for a file of the program's own that belongs to one this process
/// holds already. A link at the name is never followed (LinkFound): such a
/// file is made by the program, never by a link that came with the folder.
std::error_code OpenForReading(const std::string& name, Handle& handle);

/// Opens an existing regular file for reading and writing, with no hold of
/// its own: for a file of the program's own beside one that this process
/// holds already, which only a holder of that one writes. A link at the
/// name is never followed (LinkFound).
std::error_code OpenForWriting(const std::string& name, Handle& handle);

/// Opens an existing regular file that a user names (a plan) for reading
/// only, with no hold of its own, past any link at its name.
std::error_code OpenHandedForReading(const std::string& name, Handle& handle);

/// Makes a new file for reading and writing; fails when the name exists,
/// so no file (nor a link, nor one that leads nowhere) already there is
/// ever written through.
std::error_code CreateNew(const std::string& name, Handle& handle);

/// Gives the file `from` the name `to` in one step, in place of any file of
/// that name: after a power cut `to` is the one file or the other, whole.
std::error_code Replace(const std::string& from, const std::string& to);

/// Whether anything of that name is there. A name that cannot be looked at
/// (a folder without permission, say) is an error, not an absence.
std::error_code Exists(const std::string& name, bool& exists);

/// Removes the file's name. Where other programs may hold a file so that
/// it cannot be removed (Windows), one that another holds is waited for a
/// few seconds, and the name is free once this returns, even while the
/// file itself waits for its other holders to close it.
std::error_code Remove(const std::string& name);

/// Removes what removals of files whose names begin with `name` left aside
/// where a crash, or a holder that never let go, cut them short (Windows);
/// a failure is left for the next sweep. Nothing to do elsewhere.
void SweepRemovedBeside(const std::string& name);

/// Pushes the entries of the folder that holds `name` (a relative name's:
/// the working folder) to stable storage, so that a file made or removed
/// there stays made or removed after a power cut. Nothing to do where the
/// system keeps its folders so by itself.
std::error_code SyncFolderOf(const std::string& name);

/// The path of the file itself that `handle`, opened by `name`, reads: `name`
/// unchanged when it leads there directly, else the file's own path, in
/// full (past a symbolic link; on Windows, past any reparse point).
std::error_code ResolvedName(Handle handle, const std::string& name, std::string& resolved);

/// The file's length in bytes.
std::error_code Size(Handle handle, std::int64_t& size);

/// When a file was last written, in the system's own count (nanoseconds
/// since 1970 on POSIX, steps of 100 nanoseconds since 1601 on Windows):
/// only ever handed back to SetModificationTime.
using FileTime = std::int64_t;

/// When the file was last written.
std::error_code ModificationTime(Handle handle, FileTime& time);

/// Sets when the file was last written, its other times left as they are.
std::error_code SetModificationTime(Handle handle, FileTime time);

/// Reads up to `count` bytes at `offset`, retrying interrupted and partial
/// transfers; `done` is less than `count` only at the end of the file.
std::error_code ReadAt(Handle handle, std::int64_t offset, void* buffer, std::size_t count,
                       std::size_t& done);

/// Writes `count` bytes at `offset`, retrying interrupted and partial
/// transfers; `done` tells how far it got before a failure.
std::error_code WriteAt(Handle handle, std::int64_t offset, const void* buffer,
                        std::size_t count, std::size_t& done);

/// Copies `count` bytes of the file from `source` to `target` (the two
/// stretches apart) inside the system, retrying interrupted and partial
/// transfers; `done` tells how far it got. Fails with
/// std::errc::not_supported, having moved nothing, where the system or the
/// file system cannot: the caller then reads and writes.
std::error_code CopyWithin(Handle handle, std::int64_t source, std::int64_t target, std::size_t count,
                           std::size_t& done);

/// Cuts the file to `size` bytes (or lengthens it with zeros).
std::error_code SetSize(Handle handle, std::int64_t size);

/// Pushes what was written down to stable storage.
std::error_code Sync(Handle handle);

/// Starts writing the `count` bytes from `offset` on to stable storage and
/// returns without waiting, so that the next Sync finds less left to do. A
/// hint only: nothing to do where the system has no such call, and a
/// failure is left for Sync to report.
void StartWriteBack(Handle handle, std::int64_t offset, std::int64_t count);

/// Releases the file and the exclusive hold on it. The handle is gone
/// afterwards whatever the result.
std::error_code Close(Handle handle);

} // namespace sysfile
