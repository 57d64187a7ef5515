// Windows implementation of the system file calls.

#include "platform/SystemFile.h"

#include "platform/FaultInjection.h"
#include "platform/LongPath.h"
#include "platform/windows/SystemPath.h"
#include "platform/windows/WideText.h"

#include <windows.h>

#include <algorithm>
#include <string>

namespace sysfile {
namespace {

HANDLE AsHandle(Handle handle)
{
    return reinterpret_cast<HANDLE>(handle);
}

// How long a file that another program holds is waited for, in
// milliseconds: as long as the index file is waited for.
constexpr ULONGLONG PatienceForAnotherHolder = 5000;

std::error_code LastError()
{
    return {static_cast<int>(GetLastError()), std::system_category()};
}

// What the hook is told of a call on an open file.
CallDetails On(Handle handle, std::int64_t offset = 0, const void* bytes = nullptr, std::size_t count = 0)
{
    return HookInstalled() ? CallDetails{NameOf(handle), offset, bytes, count} : CallDetails{};
}

std::error_code Injected(SystemCall call, const CallDetails& details)
{
    const InjectedFault fault = AskFaultHook(call, details);
    return fault.error ? std::error_code{fault.error, std::generic_category()} : std::error_code{};
}

// Why CreateFileW could not open `name`, in the reasons the POSIX layer
// gives: a user is told the same on both systems.
std::error_code OpenFailure(const std::string& name)
{
    const DWORD error = GetLastError();
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
        return std::make_error_code(std::errc::no_such_file_or_directory);
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
        return std::make_error_code(std::errc::resource_unavailable_try_again);
    case ERROR_WRITE_PROTECT:
        return std::make_error_code(std::errc::read_only_file_system);
    case ERROR_ACCESS_DENIED: {
        // A folder and a read-only file are refused with this too.
        const DWORD attributes = GetFileAttributesW(SystemPath(name).c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
            return std::make_error_code(std::errc::is_a_directory);
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
            return std::make_error_code(std::errc::operation_not_permitted);
        return std::make_error_code(std::errc::permission_denied);
    }
    default:
        return {static_cast<int>(error), std::system_category()};
    }
}

OVERLAPPED At(std::int64_t offset)
{
    OVERLAPPED where{};
    where.Offset = static_cast<DWORD>(offset & 0xFFFFFFFF);
    where.OffsetHigh = static_cast<DWORD>(offset >> 32);
    return where;
}

// One ReadFile or WriteFile moves at most this much; larger transfers loop.
constexpr std::size_t LargestTransfer = 1 << 30;

// Moves `count` bytes at `offset` with `call` (ReadFile or WriteFile) in as
// many calls as it takes. A call that moves nothing ends the loop: the end
// of the file for a read, `stalled` for a write.
template <class Bytes, class Call>
std::error_code Transfer(SystemCall which, Handle handle, std::int64_t offset, Bytes* bytes, std::size_t count,
                         std::size_t& done, std::error_code stalled, Call call)
{
    done = 0;
    while (done < count) {
        std::size_t want = std::min(count - done, LargestTransfer);
        const InjectedFault fault = AskFaultHook(
            which, On(handle, offset + static_cast<std::int64_t>(done), which == SystemCall::Write ? bytes + done : nullptr, want));
        if (fault.error)
            return {fault.error, std::generic_category()};
        if (fault.transferLimit)
            want = std::min(want, fault.transferLimit);
        OVERLAPPED where = At(offset + static_cast<std::int64_t>(done));
        DWORD moved = 0;
        if (!call(AsHandle(handle), bytes + done, static_cast<DWORD>(want), &moved, &where)) {
            if (GetLastError() == ERROR_HANDLE_EOF)
                break;
            return LastError();
        }
        if (moved == 0)
            return stalled;
        done += moved;
    }
    return {};
}

// Opens the existing file `name` on a disk for `access`, shared with
// readers only, and with those who remove it where `share` says so.
std::error_code OpenOnDisk(const std::string& name, DWORD access, Handle& handle, DWORD share = FILE_SHARE_READ)
{
    if (const auto fault = Injected(SystemCall::Open, CallDetails{name}))
        return fault;
    const HANDLE file = CreateFileW(SystemPath(name).c_str(), access, share, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return OpenFailure(name);
    if (GetFileType(file) != FILE_TYPE_DISK) {
        CloseHandle(file);
        return std::make_error_code(std::errc::invalid_argument);
    }
    handle = reinterpret_cast<Handle>(file);
    NoteOpened(handle, name);
    return {};
}

// A look at a name that keeps no one from anything.
constexpr DWORD ShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// The path of the file or folder itself that `handle` reaches, in the
// system's "\\?\" form; empty where the system cannot tell it.
std::wstring FinalPath(HANDLE handle)
{
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetFinalPathNameByHandleW(handle, path.data(), static_cast<DWORD>(path.size()),
                                                       FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        // Wine says a buffer is too small by failing, not with the length.
        if (length == 0 && GetLastError() == ERROR_MORE_DATA && path.size() < 32768) {
            path.resize(path.size() * 2);
            continue;
        }
        if (length == 0)
            return {};
        const bool whole = length < path.size();
        path.resize(length);
        if (whole)
            return path;
    }
}

// Whether the open `file`, opened by `name`, is another than the one at
// that name in its folder: reached through a link that shows no reparse
// point, as Wine shows none for the host's links. Its own path and its
// folder's are told alike, so only the name can differ. Where the system
// cannot tell them, it is taken for the one named.
bool ReachedElsewhere(HANDLE file, const std::string& name)
{
    const std::string absolute = AbsolutePath(name, WorkingFolderPath());
    const std::size_t slash = absolute.find_last_of('\\');
    if (slash == std::string::npos)
        return false;
    const HANDLE folder = CreateFileW(SystemPath(absolute.substr(0, slash + 1)).c_str(), FILE_READ_ATTRIBUTES, ShareAll,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (folder == INVALID_HANDLE_VALUE)
        return false;
    std::wstring named = FinalPath(folder);
    CloseHandle(folder);
    const std::wstring own = FinalPath(file);
    if (named.empty() || own.empty())
        return false;
    if (!named.ends_with(L'\\'))
        named += L'\\';
    named += Wide(absolute.substr(slash + 1));
    return CompareStringOrdinal(own.c_str(), -1, named.c_str(), -1, TRUE) != CSTR_EQUAL;
}

// Whether the open `file` is a reparse point that stands for another name
// (a symbolic link, a junction, a link of Linux's subsystem).
bool IsLink(HANDLE file)
{
    FILE_ATTRIBUTE_TAG_INFO tag{};
    return GetFileInformationByHandleEx(file, FileAttributeTagInfo, &tag, sizeof tag) &&
           (tag.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) && IsReparseTagNameSurrogate(tag.ReparseTag);
}

// Whether such a link stands at `path`, looked at without following it.
bool LinkAt(const std::wstring& path)
{
    const HANDLE at = CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, ShareAll, nullptr, OPEN_EXISTING,
                                  FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (at == INVALID_HANDLE_VALUE)
        return false;
    const bool link = IsLink(at);
    CloseHandle(at);
    return link;
}

// The refusal of the link at `path`: one that leads to something, or nowhere.
std::error_code LinkFoundAt(const std::wstring& path)
{
    const HANDLE target = CreateFileW(path.c_str(), 0, ShareAll, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (target != INVALID_HANDLE_VALUE) {
        CloseHandle(target);
        return MakeError(LinkFound::ToSomething);
    }
    const DWORD error = GetLastError();
    return MakeError(error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? LinkFound::ToNothing
                                                                                     : LinkFound::ToSomething);
}

// Opens the existing file of the program's own `name` as OpenOnDisk does,
// never past a link at the name (LinkFound).
std::error_code OpenOwnOnDisk(const std::string& name, DWORD access, Handle& handle, DWORD share)
{
    if (const auto fault = Injected(SystemCall::Open, CallDetails{name}))
        return fault;
    const std::wstring path = SystemPath(name);
    const auto open = [&](DWORD flags) {
        return CreateFileW(path.c_str(), access, share, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | flags, nullptr);
    };
    // The name itself, not what a link there leads to.
    HANDLE file = open(FILE_FLAG_OPEN_REPARSE_POINT);
    if (file == INVALID_HANDLE_VALUE) {
        // A link to a folder is refused as a folder is; it is told as a link.
        const std::error_code failure = OpenFailure(name);
        return LinkAt(path) ? LinkFoundAt(path) : failure;
    }
    FILE_ATTRIBUTE_TAG_INFO tag{};
    BY_HANDLE_FILE_INFORMATION own{};
    if (GetFileType(file) != FILE_TYPE_DISK ||
        !GetFileInformationByHandleEx(file, FileAttributeTagInfo, &tag, sizeof tag) ||
        !GetFileInformationByHandle(file, &own)) {
        CloseHandle(file);
        return std::make_error_code(std::errc::invalid_argument);
    }
    if (tag.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
        CloseHandle(file);
        if (IsReparseTagNameSurrogate(tag.ReparseTag))
            return LinkFoundAt(path);
        // A reparse point of another kind (a file kept in the cloud,
        // deduplicated or compressed by the system) is a file of its own,
        // whose bytes only its filter gives, which FILE_FLAG_OPEN_REPARSE_POINT
        // goes around: opened again as usual, and taken only where that is
        // the same file.
        file = open(0);
        if (file == INVALID_HANDLE_VALUE)
            return OpenFailure(name);
        BY_HANDLE_FILE_INFORMATION again{};
        if (!GetFileInformationByHandle(file, &again) || again.dwVolumeSerialNumber != own.dwVolumeSerialNumber ||
            again.nFileIndexHigh != own.nFileIndexHigh || again.nFileIndexLow != own.nFileIndexLow) {
            CloseHandle(file);
            return MakeError(LinkFound::ToSomething);
        }
    }
    if (ReachedElsewhere(file, name)) {
        CloseHandle(file);
        return MakeError(LinkFound::ToSomething);
    }
    handle = reinterpret_cast<Handle>(file);
    NoteOpened(handle, name);
    return {};
}

} // namespace

std::error_code OpenExclusive(const std::string& name, bool, Handle& handle, std::string& opened)
{
    opened = name;
    if (const auto fault = Injected(SystemCall::Open, CallDetails{name}))
        return fault;
    // Share mode 0: while the handle is open every other open of the file
    // fails, by this program or any other. OPEN_EXISTING never creates. A
    // read-only file, a directory or a file held by another is refused here;
    // letter case is the file system's own affair.
    const HANDLE file = CreateFileW(SystemPath(name).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return OpenFailure(name);
    // A device or pipe opened by name is not an index file. A read-only
    // file is refused by Windows already; Wine running as root opens one all
    // the same, so it is checked here too.
    BY_HANDLE_FILE_INFORMATION information{};
    if (GetFileType(file) != FILE_TYPE_DISK || !GetFileInformationByHandle(file, &information)) {
        CloseHandle(file);
        return std::make_error_code(std::errc::invalid_argument);
    }
    if (information.dwFileAttributes & FILE_ATTRIBUTE_READONLY) {
        CloseHandle(file);
        return std::make_error_code(std::errc::operation_not_permitted);
    }
    handle = reinterpret_cast<Handle>(file);
    NoteOpened(handle, name);
    return {};
}

std::error_code OpenShared(const std::string& name, Handle& handle, std::string& opened)
{
    opened = name;
    // Others may read beside it; a writer's share mode 0 keeps it out, and
    // it keeps out a writer.
    return OpenOnDisk(name, GENERIC_READ, handle);
}

std::error_code OpenForReading(const std::string& name, Handle& handle)
{
    // Share modes are the hold on Windows, and the file this one belongs to
    // is held already: reading beside others is all it takes. A reader never
    // keeps another from removing a journal that it looks at too.
    return OpenOwnOnDisk(name, GENERIC_READ, handle, FILE_SHARE_READ | FILE_SHARE_DELETE);
}

std::error_code OpenForWriting(const std::string& name, Handle& handle)
{
    // Readers may stand beside, as they may beside the file this one belongs
    // to; no other writer may.
    return OpenOwnOnDisk(name, GENERIC_READ | GENERIC_WRITE, handle, FILE_SHARE_READ);
}

std::error_code OpenHandedForReading(const std::string& name, Handle& handle)
{
    return OpenOnDisk(name, GENERIC_READ, handle, FILE_SHARE_READ | FILE_SHARE_DELETE);
}

std::error_code CreateNew(const std::string& name, Handle& handle)
{
    if (const auto fault = Injected(SystemCall::Create, CallDetails{name}))
        return fault;
    // A link at the name is the name taken, whatever it leads to.
    const HANDLE file = CreateFileW(SystemPath(name).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return LastError();
    handle = reinterpret_cast<Handle>(file);
    NoteOpened(handle, name);
    return {};
}

std::error_code Exists(const std::string& name, bool& exists)
{
    if (const auto fault = Injected(SystemCall::Stat, CallDetails{name}))
        return fault;
    exists = GetFileAttributesW(SystemPath(name).c_str()) != INVALID_FILE_ATTRIBUTES;
    const DWORD error = exists ? ERROR_SUCCESS : GetLastError();
    return exists || error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND
        ? std::error_code{}
        : std::error_code{static_cast<int>(error), std::system_category()};
}

namespace {

// Whether `error`, from a call on `file`, says that another program holds
// the file, and `deadline` is not passed: worth a wait. Access is denied to
// a name whose removal is pending too; a read-only file or a folder is never
// waited for.
bool HeldByAnother(DWORD error, const std::wstring& file, ULONGLONG deadline)
{
    const bool held = error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION ||
                      (error == ERROR_ACCESS_DENIED &&
                       !(GetFileAttributesW(file.c_str()) & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)));
    return held && GetTickCount64() < deadline;
}

// What a removed file's name ends in while it waits aside for its holders.
constexpr const char* RemovedSuffix = ".removed";

} // namespace

std::error_code Remove(const std::string& name)
{
    if (const auto fault = Injected(SystemCall::Delete, CallDetails{name}))
        return fault;
    // Another program (an antivirus, an indexer, a sync program) may open a
    // file it has just seen. Held without sharing its removal, the name is
    // waited for, as a holder of the index file is. Held sharing it, a
    // removed file keeps its name until the last holder closes it (on
    // Windows 7 and 8, on FAT and exFAT, on some SMB servers): so the file is
    // renamed aside first, and the name is free at once for the next file
    // or look that needs it. The name aside is this process's and this
    // removal's own, and SweepRemovedBeside takes what a crash left so.
    static unsigned removals = 0;
    const std::wstring path = SystemPath(name);
    const std::wstring aside = SystemPath(name + "." + std::to_string(GetCurrentProcessId()) + "-" +
                                          std::to_string(GetTickCount64()) + "-" + std::to_string(++removals) +
                                          RemovedSuffix);
    const ULONGLONG deadline = GetTickCount64() + PatienceForAnotherHolder;
    while (!MoveFileExW(path.c_str(), aside.c_str(), MOVEFILE_WRITE_THROUGH)) {
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND)
            return std::make_error_code(std::errc::no_such_file_or_directory);
        if (!HeldByAnother(error, path, deadline)) {
            // Where nothing may be renamed, removed in place.
            if (DeleteFileW(path.c_str()))
                return {};
            return GetLastError() == ERROR_FILE_NOT_FOUND ? std::make_error_code(std::errc::no_such_file_or_directory)
                                                          : LastError();
        }
        Sleep(50);
    }
    // The name is free. The file goes once its last holder closes it; one
    // that cannot go at all stays under the name aside, out of the way.
    while (!DeleteFileW(aside.c_str()) && HeldByAnother(GetLastError(), aside, deadline))
        Sleep(50);
    return {};
}

void SweepRemovedBeside(const std::string& name)
{
    // Only names this layer makes: "<name>-history.<pid>-<tick>-<n>.removed"
    // and the like, whose removal a crash or a holder cut short.
    const std::wstring pattern = SystemPath(name + "*" + RemovedSuffix);
    WIN32_FIND_DATAW found;
    const HANDLE search = FindFirstFileW(pattern.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return;
    const auto slash = pattern.find_last_of(L"\\/");
    const std::wstring folder = slash == std::wstring::npos ? std::wstring() : pattern.substr(0, slash + 1);
    do {
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            DeleteFileW((folder + found.cFileName).c_str());
    } while (FindNextFileW(search, &found));
    FindClose(search);
}

std::error_code Replace(const std::string& from, const std::string& to)
{
    CallDetails details{from};
    details.renamedTo = to;
    if (const auto fault = Injected(SystemCall::Rename, details))
        return fault;
    // Written through: the new name is on disk when the call returns. A
    // file of that name that another program holds open (an antivirus, a
    // sync program) is waited for, as the index file is.
    const std::wstring target = SystemPath(to);
    const ULONGLONG deadline = GetTickCount64() + PatienceForAnotherHolder;
    while (!MoveFileExW(SystemPath(from).c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        const DWORD error = GetLastError();
        if (!HeldByAnother(error, target, deadline))
            return {static_cast<int>(error), std::system_category()};
        Sleep(50);
    }
    return {};
}

std::error_code SyncFolderOf(const std::string& name)
{
    // NTFS logs the changes of its folders itself, in order with the data
    // it flushes: a file made stays so once its own handle is flushed (a
    // close alone pushes nothing to the disk).
    const auto slash = name.find_last_of("\\/:");
    return Injected(SystemCall::FolderSync, CallDetails{slash == std::string::npos ? "." : name.substr(0, slash)});
}

std::error_code ResolvedName(Handle handle, const std::string& name, std::string& resolved)
{
    if (const auto fault = Injected(SystemCall::Resolve, CallDetails{name}))
        return fault;
    // The file's own path, whatever links (symbolic links, junctions, and
    // under Wine the host's links, which show no reparse point) led to it.
    // Where the system cannot tell it, a name that is no reparse point is
    // taken for the file's own.
    std::wstring path = FinalPath(AsHandle(handle));
    if (path.empty()) {
        const std::error_code error = LastError();
        const DWORD attributes = GetFileAttributesW(SystemPath(name).c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT))
            return error;
        resolved = name;
        return {};
    }
    // The system's \\?\ form, given back as a user writes it; the file layer
    // puts the prefix back where a path needs it.
    if (path.starts_with(L"\\\\?\\UNC\\"))
        path = L"\\" + path.substr(7);
    else if (path.starts_with(L"\\\\?\\"))
        path = path.substr(4);
    // Where the name leads straight to it, in any letter case, the name is
    // kept as given: it is what the user knows and what messages show.
    const std::wstring given = Wide(AbsolutePath(name, WorkingFolderPath()));
    resolved = CompareStringOrdinal(path.c_str(), -1, given.c_str(), -1, TRUE) == CSTR_EQUAL ? name : Utf8(path);
    return {};
}

std::error_code Size(Handle handle, std::int64_t& size)
{
    if (const auto fault = Injected(SystemCall::Stat, On(handle)))
        return fault;
    LARGE_INTEGER length{};
    if (!GetFileSizeEx(AsHandle(handle), &length))
        return LastError();
    size = length.QuadPart;
    return {};
}

std::error_code ReadAt(Handle handle, std::int64_t offset, void* buffer, std::size_t count,
                       std::size_t& done)
{
    return Transfer(SystemCall::Read, handle, offset, static_cast<char*>(buffer), count, done, {}, ReadFile);
}

std::error_code WriteAt(Handle handle, std::int64_t offset, const void* buffer,
                        std::size_t count, std::size_t& done)
{
    return Transfer(SystemCall::Write, handle, offset, static_cast<const char*>(buffer), count, done,
                    std::make_error_code(std::errc::io_error), WriteFile);
}

std::error_code CopyWithin(Handle, std::int64_t, std::int64_t, std::size_t, std::size_t& done)
{
    // No call copies inside one file: the caller reads and writes.
    done = 0;
    return std::make_error_code(std::errc::not_supported);
}

std::error_code ModificationTime(Handle handle, FileTime& time)
{
    if (const auto fault = Injected(SystemCall::Stat, On(handle)))
        return fault;
    FILETIME written{};
    if (!GetFileTime(AsHandle(handle), nullptr, nullptr, &written))
        return LastError();
    time = static_cast<FileTime>(std::uint64_t{written.dwHighDateTime} << 32 | written.dwLowDateTime);
    return {};
}

std::error_code SetModificationTime(Handle handle, FileTime time)
{
    if (const auto fault = Injected(SystemCall::SetTime, On(handle)))
        return fault;
    const auto count = static_cast<std::uint64_t>(time);
    const FILETIME written{static_cast<DWORD>(count), static_cast<DWORD>(count >> 32)};
    // Set through the handle that wrote, so that its close, where the file
    // system notes a handle's writes, leaves the time as set.
    return SetFileTime(AsHandle(handle), nullptr, nullptr, &written) ? std::error_code{} : LastError();
}

std::error_code SetSize(Handle handle, std::int64_t size)
{
    if (const auto fault = Injected(SystemCall::Resize, On(handle, size)))
        return fault;
    FILE_END_OF_FILE_INFO end{};
    end.EndOfFile.QuadPart = size;
    return SetFileInformationByHandle(AsHandle(handle), FileEndOfFileInfo, &end, sizeof end) ? std::error_code{}
                                                                                             : LastError();
}

std::error_code Sync(Handle handle)
{
    if (const auto fault = Injected(SystemCall::Sync, On(handle)))
        return fault;
    return FlushFileBuffers(AsHandle(handle)) ? std::error_code{} : LastError();
}

void StartWriteBack(Handle handle, std::int64_t offset, std::int64_t count)
{
    // FlushFileBuffers is the only way to push a file's bytes, and it waits:
    // nothing to start. The hook is told all the same.
    Injected(SystemCall::WriteBack, On(handle, offset, nullptr, static_cast<std::size_t>(count)));
}

std::error_code Close(Handle handle)
{
    const auto fault = Injected(SystemCall::Close, On(handle));
    NoteClosed(handle);
    const bool closed = CloseHandle(AsHandle(handle));
    if (fault)
        return fault;
    return closed ? std::error_code{} : LastError();
}

} // namespace sysfile
