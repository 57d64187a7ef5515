/*
 * Turns failures into the words a user reads. Error objects carry finished text; the reason
 * functions translate a system error code into a phrase, and ErrorBoxText makes a message ready
 * for a box. Codes are compared as portable conditions, and one that no test matches falls back to
 * the system's own message.
 */
#include "platform/Exception.h"

#include "platform/SystemFile.h"

#include <new>
#include <stdexcept>
#include <utility>

Exception::Exception(std::string message) : message_(std::move(message)) {}

namespace {

// Empty text stays empty, and a last character at or below '.' in code is left alone:
// "Interrupted" becomes "Interrupted.", while "Out of memory." is unchanged.
std::string WithClosingPeriod(std::string text)
{
    // Compared as unsigned bytes: every byte of a multi-byte UTF-8 character
    // lies above '.', as every Cyrillic letter does in a one-byte code page.
    if (!text.empty() && static_cast<unsigned char>(text.back()) > '.')
        text += '.';
    return text;
}

// What stands at the name of a file of the program's own, from a reason
// of sysfile::LinkCategory().
std::string LinkText(std::error_code reason)
{
    return reason.message() + ", not a file of this program's";
}

} // namespace

// Passes a finished message to the protected constructor, because the public one would put "Cannot
// open file " before the name.
EFLinkError::EFLinkError(const std::string& fileName, std::error_code reason)
    : EFOpenError(fileName, reason, fileName + " is " + LinkText(reason) + "; nothing was changed")
{
}

std::string ErrorBoxText(const Exception& error)
{
    return WithClosingPeriod(error.Message());
}

// Overloads are chosen by static type, so an Exception caught as std::exception also lands here;
// what() returns its message, and the result is the same.
std::string ErrorBoxText(const std::exception& error)
{
    // A size past what a container can hold is memory that cannot be had.
    if (dynamic_cast<const std::bad_alloc*>(&error) || dynamic_cast<const std::length_error*>(&error))
        return "Out of memory.";
    return WithClosingPeriod(error.what());
}

std::string FileOpenReason(std::error_code reason)
{
    // Link reasons are told by their category, so this test precedes the comparisons of
    // conditions.
    if (reason.category() == sysfile::LinkCategory())
        return "it is " + LinkText(reason);
    const std::error_condition condition = reason.default_error_condition();
    if (condition == std::errc::no_such_file_or_directory)
        return "there is no such file";
    if (condition == std::errc::is_a_directory)
        return "it is a folder, not a file";
    if (condition == std::errc::invalid_argument)
        return "it is not a regular file";
    // Kept apart from permission_denied below, whereas FileCreateReason gives both one answer.
    if (condition == std::errc::operation_not_permitted)
        return "the file is read-only";
    if (condition == std::errc::read_only_file_system)
        return "the file system is read-only";
    if (condition == std::errc::permission_denied)
        return "there is no permission to read and write it";
    // Some systems give these two conditions different numbers, so both are tested.
    if (condition == std::errc::resource_unavailable_try_again || condition == std::errc::operation_would_block)
        return "another program is using it; try again when that one has ended";
    return reason.message();
}

std::string FileCreateReason(std::error_code reason)
{
    const std::error_condition condition = reason.default_error_condition();
    if (condition == std::errc::permission_denied || condition == std::errc::operation_not_permitted)
        return "no file may be made in its folder";
    if (condition == std::errc::read_only_file_system)
        return "the file system is read-only";
    if (condition == std::errc::no_space_on_device)
        return "the disk is full";
    if (condition == std::errc::file_exists)
        return "something of that name is there already";
    return reason.message();
}

std::string FolderOpenReason(std::error_code reason)
{
    // The mapping lets one comparison serve both POSIX and Windows codes.
    const std::error_condition condition = reason.default_error_condition();
    if (condition == std::errc::no_such_file_or_directory)
        return "there is no such folder";
    if (condition == std::errc::not_a_directory)
        return "it is not a folder";
    if (condition == std::errc::permission_denied)
        return "there is no permission to open it";
    return reason.message();
}
