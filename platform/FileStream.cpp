#include "platform/FileStream.h"

#include "platform/Exception.h"

namespace {

[[noreturn]] void RaiseReadError()
{
    throw EReadError("Stream read error");
}

[[noreturn]] void RaiseWriteError()
{
    throw EWriteError("Stream write error");
}

} // namespace

TFileStream::TFileStream(const std::string& fileName)
{
    if (sysfile::OpenExclusive(fileName, handle_))
        throw EFOpenError("Cannot open file " + fileName);
    open_ = true;
}

TFileStream::~TFileStream()
{
    if (open_)
        sysfile::Close(handle_);
}

std::int64_t TFileStream::Size() const
{
    std::int64_t size = 0;
    if (sysfile::Size(handle_, size))
        RaiseReadError();
    return size;
}

void TFileStream::ReadBuffer(void* buffer, std::size_t count)
{
    std::size_t done = 0;
    if (position_ < 0 || sysfile::ReadAt(handle_, position_, buffer, count, done) || done != count)
        RaiseReadError();
    position_ += static_cast<std::int64_t>(count);
}

void TFileStream::WriteBuffer(const void* buffer, std::size_t count)
{
    std::size_t done = 0;
    if (position_ < 0 || sysfile::WriteAt(handle_, position_, buffer, count, done))
        RaiseWriteError();
    position_ += static_cast<std::int64_t>(count);
}

void TFileStream::Flush()
{
    if (sysfile::Sync(handle_))
        RaiseWriteError();
}

void TFileStream::Close()
{
    if (!open_)
        return;
    open_ = false;
    if (sysfile::Close(handle_))
        RaiseWriteError();
}
