#pragma once

#include <exception>
#include <string>
#include <system_error>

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

/// A file could not be opened: "Cannot open file <name>". Carries the name
/// and the system's reason, for a caller that says more (FileOpenReason).
class EFOpenError : public Exception {
public:
    explicit EFOpenError(const std::string& fileName, std::error_code reason = {})
        : Exception("Cannot open file " + fileName), fileName_(fileName), reason_(reason)
    {
    }

    const std::string& FileName() const noexcept { return fileName_; }
    std::error_code Reason() const noexcept { return reason_; }

private:
    std::string fileName_;
    std::error_code reason_;
};

/// A file could not be made: "Cannot create file <name>".
class EFCreateError : public Exception {
public:
    using Exception::Exception;
};

/// A file could not be removed: "Cannot delete file <name>".
class EFDeleteError : public Exception {
public:
    using Exception::Exception;
};

/// The journal of an interrupted copy does not belong to the file it lies
/// beside, and cannot be played back.
class EJournalError : public Exception {
public:
    using Exception::Exception;
};

/// A folder could not be made the working folder: "Cannot open folder <name>".
class EFolderError : public Exception {
public:
    using Exception::Exception;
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

/// Why a file could not be opened, in words: there is no such file, it is a
/// folder, it is read-only, another program holds it...
std::string FileOpenReason(std::error_code reason);

/// The text an error box shows for an error: its message, with a closing "."
/// when the last character's code lies above that of "." (a letter or digit).
std::string ErrorBoxText(const Exception& error);
