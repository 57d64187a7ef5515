#pragma once

#include <exception>
#include <string>
#include <system_error>
#include <utility>

/// Base of the program's errors. Carries the message text (UTF-8) exactly as
/// the user is to read it.
class Exception : public std::exception {
public:
    explicit Exception(std::string message);

    const std::string& Message() const noexcept { return message_; }
    const char* what() const noexcept override { return message_.c_str(); }

private:
    std::string message_;
};

/// An error about a file or folder by name: its text, such as "Cannot open
/// file <name>", carries the name as given; the name and the system's
/// reason are kept for a caller that says more (the command line says the
/// full path and why, the window only the text).
class ENamedError : public Exception {
public:
    ENamedError(const std::string& text, const std::string& name, std::error_code reason)
        : ENamedError(name, reason, text + name)
    {
    }

    const std::string& FileName() const noexcept { return name_; }
    std::error_code Reason() const noexcept { return reason_; }

protected:
    /// One whose text is `message`, the name standing anywhere in it.
    ENamedError(const std::string& name, std::error_code reason, std::string message)
        : Exception(std::move(message)), name_(name), reason_(reason)
    {
    }

private:
    std::string name_;
    std::error_code reason_;
};

/// A file could not be opened: "Cannot open file <name>" (FileOpenReason).
class EFOpenError : public ENamedError {
public:
    explicit EFOpenError(const std::string& fileName, std::error_code reason = {})
        : ENamedError("Cannot open file ", fileName, reason)
    {
    }

protected:
    EFOpenError(const std::string& fileName, std::error_code reason, std::string message)
        : ENamedError(fileName, reason, std::move(message))
    {
    }
};

/// A file of the program's own beside the index file (its history, a
/// journal) has a symbolic link at its name, which is never followed:
/// "<name> is a symbolic link, not a file of this program's; nothing was
/// changed", or "<name> is a symbolic link that leads nowhere, not a file
/// of this program's; nothing was changed". Its reason is of
/// sysfile::LinkCategory(). An open error, handled wherever one is.
class EFLinkError : public EFOpenError {
public:
    EFLinkError(const std::string& fileName, std::error_code reason);
};

/// A file could not be made: "Cannot create file <name>" (FileCreateReason).
class EFCreateError : public ENamedError {
public:
    explicit EFCreateError(const std::string& fileName, std::error_code reason = {})
        : ENamedError("Cannot create file ", fileName, reason)
    {
    }
};

/// A file could not be removed: "Cannot delete file <name>".
class EFDeleteError : public Exception {
public:
    using Exception::Exception;
};

/// The record of an interrupted copy does not belong to the file it lies
/// beside, and cannot be played back.
class EJournalError : public Exception {
public:
    using Exception::Exception;
};

/// A folder could not be made the working folder: "Cannot open folder
/// <name>" (FolderOpenReason).
class EFolderError : public ENamedError {
public:
    explicit EFolderError(const std::string& folder, std::error_code reason = {})
        : ENamedError("Cannot open folder ", folder, reason)
    {
    }
};

/// A program was started with arguments it does not take.
class EArgumentError : public Exception {
public:
    using Exception::Exception;
};

/// A text is not a number: "'<text>' is not a valid integer value".
class EConvertError : public Exception {
public:
    using Exception::Exception;
};

/// A read failed or came short: "Stream read error".
class EReadError : public Exception {
public:
    using Exception::Exception;
};

/// A write, flush or close after writing failed: "Stream write error".
class EWriteError : public Exception {
public:
    using Exception::Exception;
};

/// Long work stopped at a request to end the process that an InterruptWatch
/// noted: "Interrupted".
class EInterrupted : public Exception {
public:
    EInterrupted() : Exception("Interrupted") {}
};

/// Why a file could not be opened, in words: there is no such file, it is a
/// folder, it is read-only, another program holds it...
std::string FileOpenReason(std::error_code reason);

/// Why a file could not be made, in words: no file may be made in its
/// folder, the file system is read-only, the disk is full...
std::string FileCreateReason(std::error_code reason);

/// Why a folder could not be entered, in words: there is no such folder,
/// it is not a folder, there is no permission to open it.
std::string FolderOpenReason(std::error_code reason);

/// The text an error box shows for an error: its message, with a closing "."
/// when the last character's code lies above that of "." (a letter or digit).
std::string ErrorBoxText(const Exception& error);

/// The same for an error that is not our own: "Out of memory." when memory
/// ran out (the library's own text is a type's name), else its text.
std::string ErrorBoxText(const std::exception& error);
