// POSIX implementation of the system file calls.

#include "platform/SystemFile.h"

#include "platform/FaultInjection.h"
#include "platform/LowerCase.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

static_assert(sizeof(off_t) == 8, "build with 64-bit file offsets (_FILE_OFFSET_BITS=64)");

namespace sysfile {
namespace {

std::error_code LastError()
{
    return {errno, std::generic_category()};
}

constexpr FileTime NanosecondsPerSecond = 1'000'000'000;

// What the hook is told of a call on an open file.
CallDetails On(Handle handle, std::int64_t offset = 0, const void* bytes = nullptr, std::size_t count = 0)
{
    return HookInstalled() ? CallDetails{NameOf(handle), offset, bytes, count} : CallDetails{};
}

// Runs a system call that returns -1 on failure, unless the hook fails it.
template <class Call>
auto Calling(SystemCall which, Call call, const CallDetails& details = {})
{
    if (const InjectedFault fault = AskFaultHook(which, details); fault.error) {
        errno = fault.error;
        return decltype(call())(-1);
    }
    return call();
}

template <class Call>
auto RetryAfterSignal(Call call)
{
    decltype(call()) result;
    do {
        result = call();
    } while (result == -1 && errno == EINTR);
    return result;
}

// Runs a read or write of up to `count` bytes, unless the hook fails it or
// cuts it short.
template <class Call>
ssize_t Transferring(SystemCall which, std::size_t count, const CallDetails& details, Call call)
{
    const InjectedFault fault = AskFaultHook(which, details);
    if (fault.error) {
        errno = fault.error;
        return -1;
    }
    return call(fault.transferLimit ? std::min(count, fault.transferLimit) : count);
}

// Names in the working directory are compared with their letter case, unlike
// on the systems the file format comes from. When the exact name is absent,
// one entry that differs only in ASCII letter case stands for it; several
// such entries are ambiguous and none is chosen.
std::error_code FindIgnoringCase(const std::string& name, std::string& found)
{
    if (const InjectedFault fault = AskFaultHook(SystemCall::ReadDirectory); fault.error)
        return {fault.error, std::generic_category()};
    const std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir("."), closedir);
    if (!dir)
        return LastError();
    int matches = 0;
    while (const dirent* entry = readdir(dir.get())) {
        if (EqualIgnoringAsciiCase(entry->d_name, name.c_str())) {
            found = entry->d_name;
            ++matches;
        }
    }
    if (matches != 1)
        return std::make_error_code(std::errc::no_such_file_or_directory);
    return {};
}

std::error_code OpenByName(const char* name, int access, int& fd)
{
    // O_NONBLOCK keeps a FIFO or device of that name from stalling the open;
    // it is refused below as soon as it is seen not to be a regular file.
    fd = RetryAfterSignal([&] {
        return Calling(SystemCall::Open, [&] { return open(name, access | O_CLOEXEC | O_NONBLOCK | O_NOCTTY); },
                       CallDetails{name});
    });
    if (fd != -1)
        NoteOpened(fd, name);
    return fd == -1 ? LastError() : std::error_code{};
}

// Opens `name`, or, where it is missing and `otherCase` allows, the one entry
// whose name differs from it in letter case alone; `opened` is the name
// opened.
std::error_code OpenLookingUpCase(const std::string& name, int access, bool otherCase, int& fd, std::string& opened)
{
    opened = name;
    std::error_code error = OpenByName(name.c_str(), access, fd);
    if (error == std::errc::no_such_file_or_directory && otherCase) {
        std::string variant;
        if (!FindIgnoringCase(name, variant)) {
            error = OpenByName(variant.c_str(), access, fd);
            opened = variant;
        }
    }
    return error;
}

void CloseQuietly(int fd)
{
    NoteClosed(fd);
    close(fd);
}

// Refuses anything but a regular file, and makes the reads and writes of
// one that is wait for the disk again.
std::error_code CheckRegular(int fd, struct stat& info)
{
    if (Calling(SystemCall::Stat, [&] { return fstat(fd, &info); }, On(fd)) == -1)
        return LastError();
    if (S_ISDIR(info.st_mode))
        return std::make_error_code(std::errc::is_a_directory);
    if (!S_ISREG(info.st_mode))
        return std::make_error_code(std::errc::invalid_argument);
    const int flags = Calling(SystemCall::Control, [&] { return fcntl(fd, F_GETFL); }, On(fd));
    if (flags == -1 || Calling(SystemCall::Control, [&] { return fcntl(fd, F_SETFL, flags & ~O_NONBLOCK); }, On(fd)) == -1)
        return LastError();
    return {};
}

// What stands at `name`, where an open that follows no link failed with
// ELOOP: a symbolic link, to something or to nothing; else the loop was
// among the folders above it.
std::error_code LinkAt(const std::string& name)
{
    const std::error_code loop = LastError();
    struct stat info {};
    if (Calling(SystemCall::Stat, [&] { return lstat(name.c_str(), &info); }, CallDetails{name}) == -1 ||
        !S_ISLNK(info.st_mode))
        return loop;
    const bool leads = Calling(SystemCall::Stat, [&] { return stat(name.c_str(), &info); }, CallDetails{name}) == 0 ||
                       (errno != ENOENT && errno != ENOTDIR);
    return MakeError(leads ? LinkFound::ToSomething : LinkFound::ToNothing);
}

// Opens the regular file `name` for `access`, with no hold of its own.
std::error_code OpenRegular(const std::string& name, int access, Handle& handle)
{
    int fd = -1;
    if (auto error = OpenByName(name.c_str(), access, fd)) {
        if ((access & O_NOFOLLOW) && error == std::errc::too_many_symbolic_link_levels)
            error = LinkAt(name);
        return error;
    }
    struct stat info {};
    if (const auto refused = CheckRegular(fd, info)) {
        CloseQuietly(fd);
        return refused;
    }
    handle = fd;
    return {};
}

std::error_code CheckAndLock(int fd)
{
    struct stat info {};
    if (const auto refused = CheckRegular(fd, info))
        return refused;
    // Root opens a file without write permission all the same; such a file is
    // meant to be left alone, so it is refused for everyone, as a read-only
    // file (EPERM, where the system says EACCES for want of permission).
    if ((info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
        return std::make_error_code(std::errc::operation_not_permitted);
    // flock, not fcntl: an fcntl lock belongs to the process and is dropped
    // when any descriptor of the file is closed, a flock lock belongs to this
    // open file alone and lasts until it is closed. Both are advisory: they
    // keep out this program and every tool that asks (flock(1)), not a
    // program that writes without asking.
    if (RetryAfterSignal([&] { return Calling(SystemCall::Lock, [&] { return flock(fd, LOCK_EX | LOCK_NB); }, On(fd)); }) == -1)
        return LastError();
    return {};
}

} // namespace

std::error_code OpenExclusive(const std::string& name, bool otherCase, Handle& handle, std::string& opened)
{
    int fd = -1;
    if (const auto error = OpenLookingUpCase(name, O_RDWR, otherCase, fd, opened))
        return error;
    if (const auto refused = CheckAndLock(fd)) {
        CloseQuietly(fd);
        return refused;
    }
    handle = fd;
    return {};
}

std::error_code OpenShared(const std::string& name, Handle& handle, std::string& opened)
{
    int fd = -1;
    if (const auto error = OpenLookingUpCase(name, O_RDONLY, true, fd, opened))
        return error;
    struct stat info {};
    if (const auto refused = CheckRegular(fd, info)) {
        CloseQuietly(fd);
        return refused;
    }
    if (RetryAfterSignal([&] { return Calling(SystemCall::Lock, [&] { return flock(fd, LOCK_SH | LOCK_NB); }, On(fd)); }) == -1) {
        const std::error_code refused = LastError();
        CloseQuietly(fd);
        return refused;
    }
    handle = fd;
    return {};
}

std::error_code OpenForReading(const std::string& name, Handle& handle)
{
    return OpenRegular(name, O_RDONLY | O_NOFOLLOW, handle);
}

std::error_code OpenForWriting(const std::string& name, Handle& handle)
{
    return OpenRegular(name, O_RDWR | O_NOFOLLOW, handle);
}

std::error_code OpenHandedForReading(const std::string& name, Handle& handle)
{
    return OpenRegular(name, O_RDONLY, handle);
}

std::error_code CreateNew(const std::string& name, Handle& handle)
{
    const int fd = RetryAfterSignal([&] {
        return Calling(SystemCall::Create, [&] {
            return open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
        }, CallDetails{name});
    });
    if (fd == -1)
        return LastError();
    NoteOpened(fd, name);
    handle = fd;
    return {};
}

std::error_code Exists(const std::string& name, bool& exists)
{
    struct stat info {};
    exists = Calling(SystemCall::Stat, [&] { return lstat(name.c_str(), &info); }, CallDetails{name}) == 0;
    return exists || errno == ENOENT ? std::error_code{} : LastError();
}

std::error_code Remove(const std::string& name)
{
    return Calling(SystemCall::Delete, [&] { return unlink(name.c_str()); }, CallDetails{name}) == -1
        ? LastError()
        : std::error_code{};
}

void SweepRemovedBeside(const std::string&)
{
    // A removal here frees its name at once: nothing is left aside.
}

std::error_code Replace(const std::string& from, const std::string& to)
{
    CallDetails details{from};
    details.renamedTo = to;
    return Calling(SystemCall::Rename, [&] { return rename(from.c_str(), to.c_str()); }, details) == -1
        ? LastError()
        : std::error_code{};
}

std::error_code SyncFolderOf(const std::string& name)
{
    const auto slash = name.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : name.substr(0, slash);
    const int fd = RetryAfterSignal([&] { return open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
    if (fd == -1)
        return LastError();
    const int synced = RetryAfterSignal([&] {
        return Calling(SystemCall::FolderSync, [&] { return fsync(fd); }, CallDetails{folder});
    });
    const std::error_code error = synced == -1 ? LastError() : std::error_code{};
    close(fd);
    return error;
}

std::error_code ResolvedName(Handle handle, const std::string& name, std::string& resolved)
{
    struct stat info {};
    if (Calling(SystemCall::Resolve, [&] { return lstat(name.c_str(), &info); }, CallDetails{name}) == -1)
        return LastError();
    if (!S_ISLNK(info.st_mode)) {
        resolved = name;
        return {};
    }
#ifdef __linux__
    // The open file's own path, whatever the link points at by now.
    const std::string self = "/proc/self/fd/" + std::to_string(handle);
#else
    const std::string& self = name;
#endif
    const std::unique_ptr<char, void (*)(void*)> path(realpath(self.c_str(), nullptr), std::free);
    if (!path)
        return LastError();
    resolved = path.get();
    return {};
}

std::error_code Size(Handle handle, std::int64_t& size)
{
    struct stat info {};
    if (Calling(SystemCall::Stat, [&] { return fstat(static_cast<int>(handle), &info); }, On(handle)) == -1)
        return LastError();
    size = info.st_size;
    return {};
}

std::error_code ReadAt(Handle handle, std::int64_t offset, void* buffer, std::size_t count,
                       std::size_t& done)
{
    auto* bytes = static_cast<char*>(buffer);
    done = 0;
    while (done < count) {
        const ssize_t moved = RetryAfterSignal([&] {
            return Transferring(SystemCall::Read, count - done, On(handle, offset + static_cast<std::int64_t>(done), nullptr, count - done),
                                [&](std::size_t limit) {
                return pread(static_cast<int>(handle), bytes + done, limit,
                             static_cast<off_t>(offset + static_cast<std::int64_t>(done)));
            });
        });
        if (moved == -1)
            return LastError();
        if (moved == 0)
            break;
        done += static_cast<std::size_t>(moved);
    }
    return {};
}

std::error_code WriteAt(Handle handle, std::int64_t offset, const void* buffer,
                        std::size_t count, std::size_t& done)
{
    const auto* bytes = static_cast<const char*>(buffer);
    done = 0;
    while (done < count) {
        const ssize_t moved = RetryAfterSignal([&] {
            return Transferring(SystemCall::Write, count - done,
                                On(handle, offset + static_cast<std::int64_t>(done), bytes + done, count - done),
                                [&](std::size_t limit) {
                return pwrite(static_cast<int>(handle), bytes + done, limit,
                              static_cast<off_t>(offset + static_cast<std::int64_t>(done)));
            });
        });
        if (moved == -1)
            return LastError();
        // A regular file never takes nothing without saying why; stop rather
        // than spin.
        if (moved == 0)
            return std::make_error_code(std::errc::io_error);
        done += static_cast<std::size_t>(moved);
    }
    return {};
}

// A copy inside a file goes in pieces of this much, a call each, so that a
// test can stop the process between two of them.
constexpr std::size_t CopyPiece = 8 << 20;

std::error_code CopyWithin(Handle handle, std::int64_t source, std::int64_t target, std::size_t count,
                           std::size_t& done)
{
    done = 0;
#ifdef __linux__
    const int fd = static_cast<int>(handle);
    while (done < count) {
        const auto at = static_cast<std::int64_t>(done);
        const std::size_t piece = std::min(count - done, CopyPiece);
        CallDetails details = On(handle, target + at, nullptr, piece);
        details.source = source + at;
        const ssize_t moved = RetryAfterSignal([&] {
            return Transferring(SystemCall::Copy, piece, details, [&](std::size_t limit) {
                loff_t from = source + at;
                loff_t to = target + at;
                return copy_file_range(fd, &from, fd, &to, limit, 0);
            });
        });
        if (moved == -1) {
            // Kernels and file systems that cannot copy inside a file say so
            // at the first call.
            const int error = errno;
            if (done == 0 && (error == ENOSYS || error == EXDEV || error == EINVAL || error == EOPNOTSUPP))
                return std::make_error_code(std::errc::not_supported);
            return LastError();
        }
        if (moved == 0)
            return std::make_error_code(std::errc::io_error);
        done += static_cast<std::size_t>(moved);
    }
    return {};
#else
    (void)handle, (void)source, (void)target, (void)count;
    return std::make_error_code(std::errc::not_supported);
#endif
}

std::error_code ModificationTime(Handle handle, FileTime& time)
{
    struct stat info {};
    if (Calling(SystemCall::Stat, [&] { return fstat(static_cast<int>(handle), &info); }, On(handle)) == -1)
        return LastError();
    time = FileTime{info.st_mtim.tv_sec} * NanosecondsPerSecond + info.st_mtim.tv_nsec;
    return {};
}

std::error_code SetModificationTime(Handle handle, FileTime time)
{
    // The nanoseconds of a time before 1970 are counted up from its second.
    const FileTime seconds = time / NanosecondsPerSecond - (time % NanosecondsPerSecond < 0 ? 1 : 0);
    const timespec times[2] = {{0, UTIME_OMIT},
                               {static_cast<time_t>(seconds), static_cast<long>(time - seconds * NanosecondsPerSecond)}};
    return Calling(SystemCall::SetTime, [&] { return futimens(static_cast<int>(handle), times); }, On(handle)) == -1
        ? LastError()
        : std::error_code{};
}

std::error_code SetSize(Handle handle, std::int64_t size)
{
    return RetryAfterSignal([&] {
               return Calling(SystemCall::Resize, [&] { return ftruncate(static_cast<int>(handle), size); },
                              On(handle, size));
           }) == -1
        ? LastError()
        : std::error_code{};
}

std::error_code Sync(Handle handle)
{
    return RetryAfterSignal([&] { return Calling(SystemCall::Sync, [&] { return fsync(static_cast<int>(handle)); }, On(handle)); }) == -1
        ? LastError()
        : std::error_code{};
}

void StartWriteBack(Handle handle, std::int64_t offset, std::int64_t count)
{
    if (AskFaultHook(SystemCall::WriteBack, On(handle, offset, nullptr, static_cast<std::size_t>(count))).error)
        return;
#ifdef __linux__
    sync_file_range(static_cast<int>(handle), offset, count, SYNC_FILE_RANGE_WRITE);
#else
    (void)handle;
#endif
}

std::error_code Close(Handle handle)
{
    // The descriptor is closed for real even when the hook fails the call,
    // as a real failure releases it too on Linux. Never retried: a second
    // close could hit a descriptor reused since.
    const InjectedFault fault = AskFaultHook(SystemCall::Close, On(handle));
    NoteClosed(handle);
    int result = close(static_cast<int>(handle));
    if (fault.error) {
        result = -1;
        errno = fault.error;
    }
    // EINTR is no failure: the descriptor is gone by then, and what was
    // written was flushed before the close.
    return result == -1 && errno != EINTR ? LastError() : std::error_code{};
}

} // namespace sysfile
