/*
 * Wraps a system file handle in a stream with its own position, turning error codes from the
 * sysfile layer into exceptions. Small reads go through a read-ahead buffer, large ones straight
 * to the caller. Writes through the stream drop that buffer and are tallied, so that write-out
 * starts before Flush has to wait for it. The position is kept here and passed with each transfer,
 * which is why ReadAt can work without touching it.
 */
#include "platform/FileStream.h"

#include "platform/Exception.h"

#include <algorithm>
#include <cstring>

namespace {

[[noreturn]] void RaiseReadError()
{
    throw EReadError("Stream read error");
}

[[noreturn]] void RaiseWriteError()
{
    throw EWriteError("Stream write error");
}

// Only the modes for the program's own files come through here, as those refuse a symbolic link
// and need the error that says so.
[[noreturn]] void RaiseOpenError(const std::string& fileName, std::error_code error)
{
    if (error.category() == sysfile::LinkCategory())
        throw EFLinkError(fileName, error);
    throw EFOpenError(fileName, error);
}

} // namespace

TFileStream::TFileStream(const std::string& fileName, TFileMode mode) : fileName_(fileName)
{
    switch (mode) {
    case TFileMode::OpenExclusive:
    case TFileMode::OpenExclusiveAsNamed:
        // The layer also receives fileName_, since the name opened may differ in letter case from
        // the one asked for. The error still gives the name as the caller wrote it.
        if (const auto error = sysfile::OpenExclusive(fileName, mode == TFileMode::OpenExclusive, handle_, fileName_))
            throw EFOpenError(fileName, error);
        break;
    case TFileMode::OpenShared:
        if (const auto error = sysfile::OpenShared(fileName, handle_, fileName_))
            throw EFOpenError(fileName, error);
        break;
    case TFileMode::OpenRead:
        if (const auto error = sysfile::OpenForReading(fileName, handle_))
            RaiseOpenError(fileName, error);
        break;
    case TFileMode::OpenWrite:
        if (const auto error = sysfile::OpenForWriting(fileName, handle_))
            RaiseOpenError(fileName, error);
        break;
    case TFileMode::OpenReadHanded:
        if (const auto error = sysfile::OpenHandedForReading(fileName, handle_))
            throw EFOpenError(fileName, error);
        break;
    case TFileMode::Create:
        if (const auto error = sysfile::CreateNew(fileName, handle_))
            throw EFCreateError(fileName, error);
        break;
    }
    // Reached only when the open succeeded, so Close and the destructor act on a real handle.
    open_ = true;
}

TFileStream::~TFileStream()
{
    if (open_)
        sysfile::Close(handle_);
}

std::string TFileStream::ResolvedName() const
{
    std::string resolved;
    if (const auto error = sysfile::ResolvedName(handle_, fileName_, resolved))
        throw EFOpenError(fileName_, error);
    return resolved;
}

std::int64_t TFileStream::Size() const
{
    std::int64_t size = 0;
    if (sysfile::Size(handle_, size))
        RaiseReadError();
    return size;
}

namespace {

constexpr std::size_t ReadAhead = 8192;

// Written bytes are handed to the system's write-out once this many have
// gathered: writing a range of hundreds of megabytes, the disk then works
// while the program goes on, instead of all of it waiting for the flush.
constexpr std::int64_t WriteBackStep = 8 << 20;

} // namespace

// Expects `count` below ReadAhead. The buffer shrinks to the bytes that arrived: with 50 bytes
// left in the file it holds 50. After a failure it is empty, which ReadBuffer's second check turns
// into an error.
void TFileStream::FillReadAhead(std::size_t count)
{
    readAhead_.resize(ReadAhead);
    std::size_t done = 0;
    if (sysfile::ReadAt(handle_, position_, readAhead_.data(), readAhead_.size(), done)) {
        // The bytes beyond those asked for may be the ones that fail (a bad
        // sector after the block); only a failure of the asked-for bytes counts.
        readAhead_.resize(count);
        if (sysfile::ReadAt(handle_, position_, readAhead_.data(), count, done))
            done = 0;
    }
    readAhead_.resize(done);
    readAheadStart_ = position_;
}

void TFileStream::ReadBuffer(void* buffer, std::size_t count)
{
    if (position_ < 0)
        RaiseReadError();
    if (count >= ReadAhead) {
        // Straight into the caller's memory: a large read through the
        // buffer would hold its bytes twice and be copied once more.
        ReadAt(position_, buffer, count);
        position_ += static_cast<std::int64_t>(count);
        return;
    }
    // True when the whole request lies in the buffer. With a start of 1000 and 8192 bytes held, 2
    // bytes at 9190 end at 9192 and fit; 3 bytes do not, and the buffer is filled anew from 9190.
    const auto buffered = [&] {
        return position_ >= readAheadStart_ &&
            position_ + static_cast<std::int64_t>(count) <=
                readAheadStart_ + static_cast<std::int64_t>(readAhead_.size());
    };
    if (!buffered())
        FillReadAhead(count);
    if (!buffered())
        RaiseReadError();
    std::memcpy(buffer, readAhead_.data() + (position_ - readAheadStart_), count);
    position_ += static_cast<std::int64_t>(count);
}

void TFileStream::ReadAt(std::int64_t offset, void* buffer, std::size_t count) const
{
    std::size_t done = 0;
    // A read cut short by the end of the file reports no error code, so the count is compared too.
    if (offset < 0 || sysfile::ReadAt(handle_, offset, buffer, count, done) || done != count)
        RaiseReadError();
}

void TFileStream::WriteBuffer(const void* buffer, std::size_t count)
{
    // Dropped before the write, since even a failed one may have changed bytes that the buffer
    // holds.
    readAhead_.clear();
    std::size_t done = 0;
    if (position_ < 0 || sysfile::WriteAt(handle_, position_, buffer, count, done))
        RaiseWriteError();
    Written(position_, count);
    position_ += static_cast<std::int64_t>(count);
}

void TFileStream::Written(std::int64_t offset, std::size_t count)
{
    const std::int64_t end = offset + static_cast<std::int64_t>(count);
    // A count of zero means no stretch is open, so the old bounds are stale and are replaced
    // before min and max use them.
    if (unsentBytes_ == 0) {
        unsentFrom_ = offset;
        unsentTo_ = end;
    }
    unsentFrom_ = std::min(unsentFrom_, offset);
    unsentTo_ = std::max(unsentTo_, end);
    unsentBytes_ += static_cast<std::int64_t>(count);
    // The bytes written are counted, not the width of the stretch, which may include gaps. Two
    // adjoining writes of 5 MiB from offset 0 give 5, then 10 MiB; the second passes the 8 MiB
    // step and hands over all 10.
    if (unsentBytes_ < WriteBackStep)
        return;
    sysfile::StartWriteBack(handle_, unsentFrom_, unsentTo_ - unsentFrom_);
    unsentBytes_ = 0;
}

void TFileStream::CopyWithin(std::int64_t source, std::int64_t target, std::size_t count,
                             std::span<unsigned char> scratch)
{
    readAhead_.clear();
    std::size_t done = 0;
    const std::error_code error = sysfile::CopyWithin(handle_, source, target, count, done);
    // Only a system that cannot copy inside a file leads to the loop; other errors raise below.
    // The loop starts from the first byte, whatever `done` says.
    if (error == std::errc::not_supported) {
        // With 10 bytes and a scratch of 4, the pieces are 4, 4 and 2. Both Seeks are needed each
        // time because reading and writing share one position. WriteBuffer does the tallying here,
        // so Written is not called again.
        for (std::size_t at = 0; at < count; at += scratch.size()) {
            const std::size_t piece = std::min(scratch.size(), count - at);
            Seek(source + static_cast<std::int64_t>(at));
            ReadBuffer(scratch.data(), piece);
            Seek(target + static_cast<std::int64_t>(at));
            WriteBuffer(scratch.data(), piece);
        }
        return;
    }
    if (error)
        RaiseWriteError();
    Written(target, count);
    position_ = target + static_cast<std::int64_t>(count);
}

void TFileStream::SetSize(std::int64_t size)
{
    // The read-ahead may hold bytes past the new end.
    readAhead_.clear();
    if (sysfile::SetSize(handle_, size))
        RaiseWriteError();
}

sysfile::FileTime TFileStream::ModificationTime() const
{
    sysfile::FileTime time = 0;
    if (sysfile::ModificationTime(handle_, time))
        RaiseReadError();
    return time;
}

void TFileStream::SetModificationTime(sysfile::FileTime time)
{
    if (sysfile::SetModificationTime(handle_, time))
        RaiseWriteError();
}

void TFileStream::Flush()
{
    // Sync covers all that was written, so the next write opens a new stretch.
    unsentBytes_ = 0;
    if (sysfile::Sync(handle_))
        RaiseWriteError();
}

void TFileStream::Close()
{
    if (!open_)
        return;
    // Cleared before the system call, so that if this raises, the destructor does not close the
    // handle a second time.
    open_ = false;
    if (sysfile::Close(handle_))
        RaiseWriteError();
}
