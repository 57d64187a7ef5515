#include "cli/CommandLine.h"

#include "platform/StrToInt.h"

const char* UsageText()
{
    return "Usage: brennvik-cli copy SOURCE NEW\n"
           "       brennvik-cli status N...\n"
           "       brennvik-cli free [--from N] [--count K]\n"
           "       brennvik-cli --help | --version\n"
           "\n"
           "Works on Anim.idx in the current folder, holding it exclusively while it runs.\n"
           "  copy    copy block SOURCE onto block NEW, if SOURCE is in use and NEW is empty\n"
           "  status  say for each number whether its block is used or empty\n"
           "  free    list the first K (10) empty block numbers from N (200) on\n"
           "Numbers are decimal, or hexadecimal after $, x or 0x.\n"
           "\n"
           "Exit status: 0 done, 1 refused, 2 error, 64 usage error.\n";
}

Invocation ParseCommandLine(const std::vector<std::string>& arguments)
{
    if (arguments.empty())
        throw UsageError("no command given");
    Invocation invocation;
    const std::string& command = arguments.front();
    const std::vector<std::string> rest(arguments.begin() + 1, arguments.end());

    if (command == "--help" || command == "--version") {
        if (!rest.empty())
            throw UsageError("'" + command + "' takes no arguments");
        invocation.action = command == "--help" ? Invocation::Action::Help : Invocation::Action::Version;
    } else if (command == "copy") {
        if (rest.size() != 2)
            throw UsageError("copy takes a source number and a new number");
        invocation.action = Invocation::Action::Copy;
        invocation.numbers = rest;
    } else if (command == "status") {
        if (rest.empty())
            throw UsageError("status takes one or more numbers");
        invocation.action = Invocation::Action::Status;
        invocation.numbers = rest;
    } else if (command == "free") {
        invocation.action = Invocation::Action::Free;
        for (std::size_t i = 0; i < rest.size(); i += 2) {
            if (rest[i] != "--from" && rest[i] != "--count")
                throw UsageError("free has no option '" + rest[i] + "'");
            if (i + 1 == rest.size())
                throw UsageError(rest[i] + " needs a number");
            const std::int32_t value = StrToInt(rest[i + 1]);
            if (rest[i] == "--from") {
                invocation.from = value;
            } else {
                if (value < 0)
                    throw UsageError("--count cannot be negative");
                invocation.count = value;
            }
        }
    } else {
        throw UsageError("unknown command '" + command + "'");
    }
    return invocation;
}
