// Windows implementation of the system file calls.

#include "platform/SystemFile.h"

#include "platform/FaultInjection.h"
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

std::error_code LastError()
{
    return {static_cast<int>(GetLastError()), std::system_category()};
}

std::error_code Injected(SystemCall call)
{
    const InjectedFault fault = AskFaultHook(call);
    return fault.error ? std::error_code{fault.error, std::generic_category()} : std::error_code{};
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
        const InjectedFault fault = AskFaultHook(which);
        if (fault.error)
            return {fault.error, std::generic_category()};
        std::size_t want = std::min(count - done, LargestTransfer);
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

} // namespace

std::error_code OpenExclusive(const std::string& name, Handle& handle)
{
    if (const auto fault = Injected(SystemCall::Open))
        return fault;
    // Share mode 0: while the handle is open every other open of the file
    // fails, by this program or any other. OPEN_EXISTING never creates. A
    // read-only file, a directory or a file held by another is refused here;
    // letter case is the file system's own affair.
    const HANDLE file = CreateFileW(Wide(name).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return LastError();
    // A device or pipe opened by name is not an index file. A read-only
    // file is refused by Windows already; Wine running as root opens one all
    // the same, so it is checked here too.
    BY_HANDLE_FILE_INFORMATION information{};
    if (GetFileType(file) != FILE_TYPE_DISK || !GetFileInformationByHandle(file, &information) ||
        (information.dwFileAttributes & FILE_ATTRIBUTE_READONLY)) {
        CloseHandle(file);
        return std::make_error_code(std::errc::permission_denied);
    }
    handle = reinterpret_cast<Handle>(file);
    return {};
}

std::error_code Size(Handle handle, std::int64_t& size)
{
    if (const auto fault = Injected(SystemCall::Stat))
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

std::error_code Sync(Handle handle)
{
    if (const auto fault = Injected(SystemCall::Sync))
        return fault;
    return FlushFileBuffers(AsHandle(handle)) ? std::error_code{} : LastError();
}

std::error_code Close(Handle handle)
{
    const auto fault = Injected(SystemCall::Close);
    const bool closed = CloseHandle(AsHandle(handle));
    if (fault)
        return fault;
    return closed ? std::error_code{} : LastError();
}

} // namespace sysfile
