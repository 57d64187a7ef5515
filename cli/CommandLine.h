#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

/// What the command line asks for.
struct Invocation {
    enum class Action { Help, Version, Copy, Status, Free, Map };

    Action action = Action::Help;
    std::vector<std::string> numbers;   // copy: source and new; status: each number
    std::optional<std::int32_t> from;   // free, map
    std::optional<std::int32_t> to;     // map
    std::optional<std::int32_t> count;  // copy: blocks of a range; free: numbers to list
    bool ascii = false;                 // map: plain ASCII marks
    std::optional<std::string> directory;  // the folder whose Anim.idx to work on
};

/// A command line that does not fit the usage.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// Reads the arguments after the program name. Options may stand before,
/// between or after the numbers; their values follow them or are joined to
/// them with "=", and are numbers as the commands read them. The folder
/// option -C DIR (--directory DIR, --directory=DIR) may stand anywhere.
/// @throws UsageError for an unknown command or option, a missing or extra
///         argument, an option given twice, an option value that is not a
///         number or out of its range.
Invocation ParseCommandLine(std::vector<std::string> arguments);

/// The usage text, ending with a newline.
const char* UsageText();
