#include "cli/CommandLine.h"

#include "index/BlockLayout.h"
#include "index/CopyRange.h"
#include "platform/Exception.h"
#include "platform/StrToInt.h"

#include <map>

const char* UsageText()
{
    return "Usage: brennvik-cli [-C DIR] copy SOURCE NEW [--count K]\n"
           "  or:  brennvik-cli [-C DIR] status N...\n"
           "  or:  brennvik-cli [-C DIR] free [--from N] [--count K]\n"
           "  or:  brennvik-cli [-C DIR] map [--from N] [--to M] [--ascii]\n"
           "  or:  brennvik-cli --help | --version\n"
           "\n"
           "Works on Anim.idx in the current folder, holding it exclusively while it runs.\n"
           "  -C DIR, --directory=DIR\n"
           "          work on Anim.idx in DIR instead\n"
           "  copy    copy block SOURCE onto block NEW, if SOURCE is in use and NEW is empty;\n"
           "          with --count, the K blocks from SOURCE on onto the K blocks from NEW on,\n"
           "          all or nothing (K from 1 to 1000000). Every copy keeps the new blocks'\n"
           "          old bytes in Anim.idx-journal until it is done; any command run after\n"
           "          a copy that was killed or cut off by a power loss undoes it first\n"
           "  status  say for each number whether its block is used or empty\n"
           "  free    list the first K (10) empty block numbers from N (200) on\n"
           "  map     draw the blocks from N (200) to M (the last one), 50 to a row:\n"
           "          # used, . empty (or a full block and a middle dot in a UTF-8 locale,\n"
           "          unless --ascii is given)\n"
           "Numbers are decimal, or hexadecimal after $, x or 0x. An option's value may\n"
           "follow it (--count 4) or be joined to it with = (--count=4).\n"
           "\n"
           "Exit status: 0 done, 1 refused, 2 error, 64 usage error.\n";
}

namespace {

// The options a command takes: the name, and whether a number follows it.
using Options = std::map<std::string, bool>;

struct Split {
    std::vector<std::string> numbers;
    std::map<std::string, std::optional<std::int32_t>> options;  // a flag has no value
};

// Parts the arguments after the command into numbers and options.
Split SplitArguments(const std::string& command, const std::vector<std::string>& rest, const Options& options)
{
    Split split;
    for (std::size_t i = 0; i < rest.size(); ++i) {
        if (rest[i].rfind("--", 0) != 0) {
            split.numbers.push_back(rest[i]);
            continue;
        }
        const std::size_t equals = rest[i].find('=');
        const std::string argument = rest[i].substr(0, equals);
        const auto option = options.find(argument);
        if (option == options.end())
            throw UsageError(command + " has no option '" + argument + "'");
        if (split.options.count(argument))
            throw UsageError(argument + " is given twice");
        if (!option->second) {
            if (equals != std::string::npos)
                throw UsageError(argument + " takes no value");
            split.options[argument] = std::nullopt;
            continue;
        }
        if (equals == std::string::npos && i + 1 == rest.size())
            throw UsageError(argument + " needs a number");
        const std::string value = equals == std::string::npos ? rest[++i] : rest[i].substr(equals + 1);
        try {
            split.options[argument] = StrToInt(value);
        } catch (const EConvertError&) {
            throw UsageError(argument + " needs a number, not '" + value + "'");
        }
    }
    return split;
}

std::optional<std::int32_t> Value(const Split& split, const std::string& option)
{
    const auto found = split.options.find(option);
    return found == split.options.end() ? std::nullopt : found->second;
}

// Takes the folder option (-C DIR, --directory DIR, --directory=DIR) out of
// the arguments, wherever it stands, as make and tar take it.
std::optional<std::string> TakeDirectory(std::vector<std::string>& arguments)
{
    std::optional<std::string> directory;
    for (std::size_t i = 0; i < arguments.size();) {
        const std::string& argument = arguments[i];
        std::size_t taken = 1;
        std::optional<std::string> value;
        if (argument == "-C" || argument == "--directory") {
            if (i + 1 == arguments.size())
                throw UsageError(argument + " needs a folder");
            value = arguments[i + 1];
            taken = 2;
        } else if (argument.rfind("--directory=", 0) == 0) {
            value = argument.substr(std::string("--directory=").size());
        }
        if (!value) {
            ++i;
            continue;
        }
        if (directory)
            throw UsageError("-C (--directory) is given twice");
        directory = *value;
        arguments.erase(arguments.begin() + static_cast<std::ptrdiff_t>(i),
                        arguments.begin() + static_cast<std::ptrdiff_t>(i + taken));
    }
    return directory;
}

} // namespace

Invocation ParseCommandLine(std::vector<std::string> arguments)
{
    Invocation invocation;
    invocation.directory = TakeDirectory(arguments);
    if (arguments.empty())
        throw UsageError("no command given");
    const std::string& command = arguments.front();
    const std::vector<std::string> rest(arguments.begin() + 1, arguments.end());

    if (command == "--help" || command == "--version") {
        if (!rest.empty())
            throw UsageError("'" + command + "' takes no arguments");
        invocation.action = command == "--help" ? Invocation::Action::Help : Invocation::Action::Version;
    } else if (command == "copy") {
        const Split split = SplitArguments(command, rest, {{"--count", true}});
        if (split.numbers.size() != 2)
            throw UsageError("copy takes a source number and a new number");
        invocation.action = Invocation::Action::Copy;
        invocation.numbers = split.numbers;
        invocation.count = Value(split, "--count");
        if (invocation.count && (*invocation.count < 1 || *invocation.count > MostRangeBlocks))
            throw UsageError("--count must be from 1 to " + std::to_string(MostRangeBlocks));
    } else if (command == "status") {
        if (rest.empty())
            throw UsageError("status takes one or more numbers");
        invocation.action = Invocation::Action::Status;
        invocation.numbers = rest;
    } else if (command == "free" || command == "map") {
        const Split split = command == "free"
            ? SplitArguments(command, rest, {{"--from", true}, {"--count", true}})
            : SplitArguments(command, rest, {{"--from", true}, {"--to", true}, {"--ascii", false}});
        if (!split.numbers.empty())
            throw UsageError(command + " takes options only, not '" + split.numbers.front() + "'");
        invocation.action = command == "free" ? Invocation::Action::Free : Invocation::Action::Map;
        invocation.from = Value(split, "--from");
        invocation.to = Value(split, "--to");
        invocation.count = Value(split, "--count");
        invocation.ascii = split.options.count("--ascii") > 0;
        if (invocation.count && *invocation.count < 0)
            throw UsageError("--count cannot be negative");
        // Without --from a map starts at the first number, whatever the file.
        if (invocation.to && invocation.from.value_or(FirstNumber) > *invocation.to)
            throw UsageError("--from " + std::to_string(invocation.from.value_or(FirstNumber)) + " lies above --to " +
                             std::to_string(*invocation.to));
    } else {
        throw UsageError("unknown command '" + command + "'");
    }
    return invocation;
}
