#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

/// What the command line asks for.
struct Invocation {
    enum class Action { Help, Version, Copy, Status, Free };

    Action action = Action::Help;
    std::vector<std::string> numbers;  // copy: source and new; status: each number
    std::int32_t from = 200;           // free
    std::int64_t count = 10;           // free
};

/// A command line that does not fit the usage.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// Reads the arguments after the program name.
/// @throws UsageError for an unknown command or option, or a missing or
///         extra argument; EConvertError for an option value that is not a
///         number.
Invocation ParseCommandLine(const std::vector<std::string>& arguments);

/// The usage text, ending with a newline.
const char* UsageText();
