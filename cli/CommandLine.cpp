#include "cli/CommandLine.h"

#include "index/BlockLayout.h"
#include "index/CopyRange.h"
#include "platform/Exception.h"
#include "platform/StrToInt.h"

#include <algorithm>
#include <map>
#include <optional>
#include <string_view>

const char* UsageText()
{
    return "Usage: brennvik-cli [-C DIR] copy [--dry-run] SOURCE NEW [--count K]\n"
           "  or:  brennvik-cli [-C DIR] apply [--dry-run] PLAN\n"
           "  or:  brennvik-cli [-C DIR] status N...\n"
           "  or:  brennvik-cli [-C DIR] free [--from N] [--count K] [--run R]\n"
           "  or:  brennvik-cli [-C DIR] map [--from N] [--to M] [--ascii]\n"
           "  or:  brennvik-cli [-C DIR] undo [--dry-run | --forget]\n"
           "  or:  brennvik-cli [-C DIR] history\n"
           "  or:  brennvik-cli -h | --help | --version\n"
           "\n"
           "Works on Anim.idx in the current folder. copy holds it exclusively while it\n"
           "runs, and so do apply and undo; status, free, map and history only read it,\n"
           "held shared, beside other readers, and so does a --dry-run.\n"
           "  -C DIR, --directory=DIR\n"
           "          work on Anim.idx in DIR instead\n"
           "  copy    copy block SOURCE onto block NEW, if SOURCE is in use and NEW is empty;\n"
           "          with --count, the K blocks from SOURCE on onto the K blocks from NEW on,\n"
           "          all or nothing (K from 1 to 1000000). Every copy keeps the new blocks'\n"
           "          old bytes in Anim.idx-history, written before the copy; any command\n"
           "          run after a copy that was killed or cut off by a power loss undoes it\n"
           "          first\n"
           "  apply   make the copies that the file PLAN (- for standard input) lists, one\n"
           "          a line: SOURCE NEW or SOURCE NEW COUNT; # begins a comment. They are\n"
           "          made in order, each seeing the ones before it, and all or nothing:\n"
           "          every line is checked first; each refusal, named PLAN:LINE:, is said\n"
           "          (each line checked as if the refused ones before it were left out),\n"
           "          and the file is left as it was. One record undoes the whole plan\n"
           "          after a kill or a power loss. A plan with no copy changes nothing and\n"
           "          is no error\n"
           "  undo    take back the newest copy, range or plan that Anim.idx-history keeps\n"
           "          (the last 32 to 64 MiB of them, thousands of copies), all or nothing;\n"
           "          again, the one before it. Refused, and nothing changed, when a block it\n"
           "          wrote has changed since (another program wrote there); --forget then\n"
           "          drops that one change from the history, leaving the file as it is, so\n"
           "          that the ones before it can be taken back. Exit status 1 when nothing\n"
           "          is recorded or the undo is refused\n"
           "  history list the changes undo can take back, newest first: when, what made\n"
           "          it, and its new blocks\n"
           "  -n, --dry-run\n"
           "          for copy, apply and undo: check and say what would be done, and change\n"
           "          nothing; the exit status is the one the command would have\n"
           "  status  say for each number whether its block is used or empty; a number\n"
           "          outside the file gets its refusal in its place, and exit status 1\n"
           "  free    list the first K (10) empty block numbers from N (200) on; with\n"
           "          --run, the first K numbers that start R empty blocks in a row (no two\n"
           "          of them overlapping), where a range copy of R blocks can go; exit\n"
           "          status 1 when none is found, with how far it looked, or the longest\n"
           "          run there is\n"
           "  map     draw the blocks from N (200) to M (the last one), 50 to a row:\n"
           "          # used, . empty (or a full block and a middle dot in a UTF-8 locale,\n"
           "          unless --ascii is given)\n"
           "Numbers are decimal, or hexadecimal after $, x or 0x (0x191 is 401; a shell\n"
           "takes $1 for a parameter, so quote a $: '$191'); a word of a - and a digit is\n"
           "a number, not an option. Options may stand anywhere; a value follows its\n"
           "option (--count 4, -C DIR) or is joined to it (--count=4, -CDIR); a long\n"
           "option may be cut short while it stays plain (--cou 4). -- ends the options.\n"
           "--help and --version answer whatever else the line holds.\n"
           "Ctrl-C (or SIGTERM, SIGHUP, SIGQUIT) ends a command once the file is whole,\n"
           "with a line that says what became of it: nothing changed, or the change made.\n"
           "\n"
           "Exit status: 0 done, 1 refused, 2 error, 64 usage error, 65 a plan that is\n"
           "not one (a line that is no copy, its number given).\n";
}

namespace {

// A long option: its name, and whether a value follows it.
struct LongOption {
    const char* name;
    bool takesValue;
};

constexpr LongOption LongOptions[] = {
    {"--directory", true}, {"--count", true}, {"--from", true},    {"--to", true},
    {"--run", true},       {"--ascii", false}, {"--help", false}, {"--version", false},
    {"--dry-run", false},  {"--forget", false},
};

// The options each command takes, besides -C (--directory).
const std::map<std::string, std::vector<std::string>> CommandOptions = {
    {"copy", {"--count", "--dry-run"}},
    {"apply", {"--dry-run"}},
    {"status", {}},
    {"free", {"--from", "--count", "--run"}},
    {"map", {"--from", "--to", "--ascii"}},
    {"undo", {"--dry-run", "--forget"}},
    {"history", {}},
};

// An option as given: the long name it stands for ("-C" stands for
// "--directory", "-h" for "--help"; empty when it names none), as it was
// written, and its value.
struct GivenOption {
    std::string name;
    std::string written;
    std::optional<std::string> value;
};

// The long option that `written` names: itself, or the one whose name it
// alone begins, as getopt_long takes "--cou" for "--count". A beginning of
// two ("--d": --directory and --dry-run) is ambiguous, and names none.
const LongOption* FindLong(const std::string& written, bool& ambiguous)
{
    ambiguous = false;
    for (const LongOption& option : LongOptions) {
        if (written == option.name)
            return &option;
    }
    const LongOption* found = nullptr;
    for (const LongOption& option : LongOptions) {
        if (!std::string_view(option.name).starts_with(written))
            continue;
        if (found) {
            ambiguous = true;
            return nullptr;
        }
        found = &option;
    }
    return found;
}

// Whether a word is a number the commands read, such as -5, or is meant as
// one: a "-" and a digit begin no option of ours, so such a word is a
// number wherever it stands, and a bad one gets the number's own error.
bool IsNumber(const std::string& word)
{
    if (word.size() >= 2 && word[0] == '-' && word[1] >= '0' && word[1] <= '9')
        return true;
    try {
        StrToInt(word);
        return true;
    } catch (const EConvertError&) {
        return false;
    }
}

struct Words {
    std::vector<GivenOption> options;
    std::vector<std::string> operands;
    std::optional<std::string> firstError;  // raised unless --help or --version stands in the line
};

// Sorts the arguments into options and operands as getopt_long does: options
// anywhere, a long one's value joined with "=" or following it, a short
// one's joined or following, "--" ending the options.
Words SortArguments(const std::vector<std::string>& arguments)
{
    Words words;
    const auto fail = [&](const std::string& message) {
        if (!words.firstError)
            words.firstError = message;
    };
    bool ended = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (ended || argument.size() < 2 || argument[0] != '-' || IsNumber(argument)) {
            words.operands.push_back(argument);
            continue;
        }
        if (argument == "--") {
            ended = true;
            continue;
        }
        if (argument.starts_with("--")) {
            const std::size_t equals = argument.find('=');
            // "--=x" is taken whole: an empty name would begin every one.
            const std::string written = equals == 2 ? argument : argument.substr(0, equals);
            bool ambiguous = false;
            const LongOption* option = FindLong(written, ambiguous);
            if (ambiguous)
                fail("option '" + written + "' is ambiguous");
            GivenOption given{option ? option->name : "", written, std::nullopt};
            if (equals != std::string::npos) {
                given.value = argument.substr(equals + 1);
                if (option && !option->takesValue)
                    fail(std::string(option->name) + " takes no value");
            } else if (option && option->takesValue) {
                if (i + 1 < arguments.size())
                    given.value = arguments[++i];
                else
                    fail(std::string(option->name) + (given.name == "--directory" ? " needs a folder" : " needs a number"));
            }
            words.options.push_back(given);
            continue;
        }
        // Short options, one letter each, several in one word (-hC DIR).
        for (std::size_t letter = 1; letter < argument.size(); ++letter) {
            const std::string written = std::string("-") + argument[letter];
            if (argument[letter] == 'h') {
                words.options.push_back({"--help", written, std::nullopt});
            } else if (argument[letter] == 'n') {
                words.options.push_back({"--dry-run", written, std::nullopt});
            } else if (argument[letter] == 'C') {
                GivenOption given{"--directory", written, std::nullopt};
                if (letter + 1 < argument.size())
                    given.value = argument.substr(letter + 1);
                else if (i + 1 < arguments.size())
                    given.value = arguments[++i];
                else
                    fail("-C needs a folder");
                words.options.push_back(given);
                break;
            } else {
                words.options.push_back({"", written, std::nullopt});
            }
        }
    }
    return words;
}

std::int32_t NumberOf(const GivenOption& option)
{
    try {
        return StrToInt(*option.value);
    } catch (const EConvertError&) {
        throw UsageError(option.name + " needs a number, not '" + *option.value + "'");
    }
}

} // namespace

Invocation ParseCommandLine(std::vector<std::string> arguments)
{
    const Words words = SortArguments(arguments);
    Invocation invocation;
    // --help and --version win wherever they stand, whatever else is wrong.
    for (const GivenOption& option : words.options) {
        if (option.name == "--help" || option.name == "--version") {
            invocation.action = option.name == "--help" ? Invocation::Action::Help : Invocation::Action::Version;
            return invocation;
        }
    }
    if (words.firstError)
        throw UsageError(*words.firstError);
    if (words.operands.empty())
        throw UsageError("no command given");
    const std::string& command = words.operands.front();
    const std::vector<std::string> rest(words.operands.begin() + 1, words.operands.end());
    const auto taken = CommandOptions.find(command);
    if (taken == CommandOptions.end())
        throw UsageError("unknown command '" + command + "'");

    std::map<std::string, const GivenOption*> given;
    for (const GivenOption& option : words.options) {
        const bool known = option.name == "--directory" ||
                           std::find(taken->second.begin(), taken->second.end(), option.name) != taken->second.end();
        if (!known)
            throw UsageError(command + " has no option '" + option.written + "'");
        if (given.count(option.name))
            throw UsageError(option.name == "--directory" ? "-C (--directory) is given twice" : option.name + " is given twice");
        given[option.name] = &option;
    }
    const auto number = [&](const char* name) -> std::optional<std::int32_t> {
        const auto found = given.find(name);
        return found == given.end() ? std::nullopt : std::optional<std::int32_t>(NumberOf(*found->second));
    };
    if (const auto folder = given.find("--directory"); folder != given.end()) {
        if (folder->second->value->empty())
            throw UsageError(folder->second->written + " needs a folder, not an empty name");
        invocation.directory = *folder->second->value;
    }

    if (command == "copy") {
        if (rest.size() != 2)
            throw UsageError("copy takes a source number and a new number");
        invocation.action = Invocation::Action::Copy;
        invocation.numbers = rest;
        invocation.count = number("--count");
        invocation.dryRun = given.count("--dry-run") > 0;
        if (invocation.count && (*invocation.count < 1 || *invocation.count > MostRangeBlocks))
            throw UsageError("--count must be from 1 to " + std::to_string(MostRangeBlocks));
    } else if (command == "apply") {
        if (rest.size() != 1)
            throw UsageError("apply takes one plan file, or - for standard input");
        invocation.action = Invocation::Action::Apply;
        invocation.plan = rest.front();
        invocation.dryRun = given.count("--dry-run") > 0;
    } else if (command == "undo" || command == "history") {
        if (!rest.empty())
            throw UsageError(command + " takes " + (command == "undo" ? "options only" : "no argument") + ", not '" +
                             rest.front() + "'");
        invocation.action = command == "undo" ? Invocation::Action::Undo : Invocation::Action::History;
        invocation.dryRun = given.count("--dry-run") > 0;
        invocation.forget = given.count("--forget") > 0;
        if (invocation.dryRun && invocation.forget)
            throw UsageError("undo takes --dry-run or --forget, not both");
    } else if (command == "status") {
        if (rest.empty())
            throw UsageError("status takes one or more numbers");
        invocation.action = Invocation::Action::Status;
        invocation.numbers = rest;
    } else {
        if (!rest.empty())
            throw UsageError(command + " takes options only, not '" + rest.front() + "'");
        invocation.action = command == "free" ? Invocation::Action::Free : Invocation::Action::Map;
        invocation.from = number("--from");
        invocation.to = number("--to");
        invocation.count = number("--count");
        invocation.run = number("--run");
        invocation.ascii = given.count("--ascii") > 0;
        // As for copy: nothing asked for is a mistake, not a search.
        if (invocation.count && *invocation.count < 1)
            throw UsageError("--count must be 1 or more");
        if (invocation.run && (*invocation.run < 1 || *invocation.run > MostRangeBlocks))
            throw UsageError("--run must be from 1 to " + std::to_string(MostRangeBlocks));
        // Without --from a map starts at the first number, whatever the file.
        if (invocation.to && invocation.from.value_or(FirstNumber) > *invocation.to)
            throw UsageError("--from " + std::to_string(invocation.from.value_or(FirstNumber)) + " lies above --to " +
                             std::to_string(*invocation.to));
    }
    return invocation;
}
