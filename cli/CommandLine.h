#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

/// What the command line asks for.
struct Invocation {
    enum class Action { Help, Version, Copy, Apply, Status, Free, Map, Undo, History };

    Action action = Action::Help;
    std::vector<std::string> numbers;   // copy: source and new; status: each number
    std::optional<std::int32_t> from;   // free, map
    std::optional<std::int32_t> to;     // map
    std::optional<std::int32_t> count;  // copy: blocks of a range; free: numbers to list
    std::optional<std::int32_t> run;    // free: empty blocks in a row each number starts
    bool ascii = false;                 // map: plain ASCII marks
    bool dryRun = false;                // copy, apply, undo: check only, change nothing
    bool forget = false;                // undo: drop the newest record, leave the file
    std::string plan;                   // apply: the plan's path, "-" for standard input
    std::optional<std::string> directory;  // the folder whose Anim.idx to work on
};

/// A command line that does not fit the usage.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// Reads the arguments after the program name by getopt_long's rules:
/// options anywhere, long ones also by a beginning of their name, their
/// values following them or joined to them ("--count=4", "-CDIR"), "--"
/// ending the options, and a word that is a number (-5) a number. --help
/// (-h) and --version win over everything else. Every usage error is found
/// here, before any file is opened.
/// @throws UsageError for an unknown command or option, a missing or extra
///         argument, an option given twice, an empty folder name, an option
///         value that is not a number or out of its range.
Invocation ParseCommandLine(std::vector<std::string> arguments);

/// The usage text, ending with a newline.
const char* UsageText();
