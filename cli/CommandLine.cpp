/*
 * Turns the words after the program name into an Invocation, or throws a UsageError that says what
 * is wrong with them. SortArguments first splits the words into options and operands without
 * knowing the command, resolving shortened long names through FindLong. ParseCommandLine then
 * takes the first operand as the command, holds the options against that command's entry in
 * CommandOptions, and checks operands and ranges command by command. A mistake met while sorting
 * is kept rather than thrown, so that a request for help later in the line can still be answered.
 * The tables are constant and nothing is kept between calls.
 */
#include "cli/CommandLine.h"

#include "index/BlockLayout.h"
#include "index/CopyRange.h"
#include "platform/Exception.h"
#include "platform/StrToInt.h"

#include <algorithm>
#include <map>
#include <optional>
#include <string_view>

// The limits and defaults in this text are typed out by hand. A change to MostRangeBlocks, to
// FirstNumber or to the default count that Commands.cpp uses for free does not reach it, nor does
// a new entry in the option tables.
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
           "Works on Anim.idx in the current folder; copy, apply and undo hold it\n"
           "exclusively, the others and a --dry-run only read it.\n"
           "\n"
           "Commands:\n"
           "  copy     copy block SOURCE onto block NEW, if SOURCE is in use and NEW is\n"
           "           empty; with --count, the K blocks from SOURCE on onto the K from\n"
           "           NEW on (K up to 1000000), all or nothing\n"
           "  apply    make the copies the file PLAN lists (- for standard input), one a\n"
           "           line, SOURCE NEW [COUNT], as one change: every line is checked\n"
           "           first\n"
           "  status   say for each number whether its block is used or empty\n"
           "  free     list the first K (10) empty numbers from N (200) on; with --run,\n"
           "           where a range of R empty blocks in a row starts\n"
           "  map      draw the blocks from N to M, 50 a row: # used, . empty\n"
           "  undo     take back the newest change the history keeps; again, the one\n"
           "           before it. --forget drops it from the history instead, leaving\n"
           "           the file as it is (a change written over since, a damaged record)\n"
           "  history  list the changes undo can take back, newest first\n"
           "\n"
           "Options:\n"
           "  -n, --dry-run        for copy, apply and undo: check, say, change nothing\n"
           "  -C, --directory=DIR  work on Anim.idx in DIR instead\n"
           "  -h, --help           print this help and end\n"
           "      --version        print the version and end\n"
           "\n"
           "Numbers are decimal, or hexadecimal after $, x or 0x ('$191' in a shell).\n"
           "Every change is all or nothing, even if the program is killed or the power\n"
           "fails, and is recorded in Anim.idx-history for undo. Ctrl-C stops a command,\n"
           "a change not yet made put back, and says what became of the file.\n"
           "\n"
           "Exit status: 0 done, 1 refused, 2 error, 64 usage error, 65 a plan that is\n"
           "not one. More in the manual page: man brennvik-cli.\n";
}

namespace {

// A long option: its name, and whether a value follows it.
struct LongOption {
    // Stored with both dashes, because FindLong compares it with the word as typed.
    const char* name;
    // When true and no "=" is given, the next word is the value whatever it looks like: "--count
    // --dry-run" makes "--dry-run" the count, which NumberOf then refuses.
    bool takesValue;
};

// An option needs an entry here to be recognised by its long name, and one in CommandOptions to be
// accepted by a command. A new name can also make a shortening ambiguous that worked before: "--f"
// already begins both --from and --forget, while "--fo" still finds --forget.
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
    // Unset for an option that takes none, and also where a needed value is missing. In the second
    // case firstError is set as well, so ParseCommandLine throws before anything reads the value.
    std::optional<std::string> value;
};

// The long option that `written` names: itself, or the one whose name it
// alone begins, as getopt_long takes "--cou" for "--count". A beginning of
// two ("--d": --directory and --dry-run) is ambiguous, and names none.
const LongOption* FindLong(const std::string& written, bool& ambiguous)
{
    ambiguous = false;
    for (const LongOption& option : LongOptions) {
        // Full names are tried before beginnings, so a name that also begins a longer one would
        // still be found and not be called ambiguous.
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
    // Null with `ambiguous` still false means that no option begins this way; the caller needs the
    // flag to tell the two failures apart.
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
        // Only whether this throws matters. The value is dropped, and the word itself stays the
        // operand.
        StrToInt(word);
        return true;
    } catch (const EConvertError&) {
        return false;
    }
}

struct Words {
    // In the order given, with repeats and unknown options still among them; both are judged once
    // the command is known.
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
        // Keeps the earliest mistake and lets the sorting go on, since a --help further along must
        // still be found.
        if (!words.firstError)
            words.firstError = message;
    };
    bool ended = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // A lone "-" is too short to be an option and becomes an operand, which is how apply gets
        // its name for standard input. IsNumber is asked last, so only words that begin with a
        // dash reach it.
        if (ended || argument.size() < 2 || argument[0] != '-' || IsNumber(argument)) {
            words.operands.push_back(argument);
            continue;
        }
        if (argument == "--") {
            // Only the first "--" is dropped; a second one comes after the end of the options and
            // is an operand.
            ended = true;
            continue;
        }
        if (argument.starts_with("--")) {
            // For "--count=4" this is 7, so the name is "--count" and the value "4". Without an
            // "=" it is npos, and substr then takes the whole word.
            const std::size_t equals = argument.find('=');
            // "--=x" is taken whole: an empty name would begin every one.
            const std::string written = equals == 2 ? argument : argument.substr(0, equals);
            bool ambiguous = false;
            const LongOption* option = FindLong(written, ambiguous);
            if (ambiguous)
                fail("option '" + written + "' is ambiguous");
            // An unknown name is no error yet: it goes on with an empty name, so that the refusal
            // can name the command it was given to. Its following word is not taken as a value and
            // becomes an operand.
            GivenOption given{option ? option->name : "", written, std::nullopt};
            if (equals != std::string::npos) {
                // Only the first "=" splits, so a value may hold more of them. "--directory="
                // gives an empty value, not an unset one, and is refused later with its own
                // message.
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
                // The rest of the word is the value as it stands: "-CDIR" gives "DIR", and
                // "-C=DIR" gives "=DIR".
                if (letter + 1 < argument.size())
                    given.value = argument.substr(letter + 1);
                else if (i + 1 < arguments.size())
                    given.value = arguments[++i];
                else
                    fail("-C needs a folder");
                words.options.push_back(given);
                // Whatever followed the C was its value, so no letters are left to read: "-Cn"
                // names a folder "n" and asks for no dry run.
                break;
            } else {
                // The loop goes on after an unknown letter, so "-qh" still prints the help.
                words.options.push_back({"", written, std::nullopt});
            }
        }
    }
    return words;
}

// The option must have its value, which holds once firstError has been ruled out. The message
// gives the full long name even where a shortened one was typed. Ranges are left to the caller.
std::int32_t NumberOf(const GivenOption& option)
{
    try {
        return StrToInt(*option.value);
    } catch (const EConvertError&) {
        throw UsageError(option.name + " needs a number, not '" + *option.value + "'");
    }
}

} // namespace

// The order of the checks decides which of several mistakes is told: those of the sorting first,
// then the command, its options, the folder, and last the operands and ranges.
Invocation ParseCommandLine(std::vector<std::string> arguments)
{
    const Words words = SortArguments(arguments);
    Invocation invocation;
    // --help and --version win wherever they stand, whatever else is wrong.
    for (const GivenOption& option : words.options) {
        if (option.name == "--help" || option.name == "--version") {
            // The first of the two in the line decides, so "--version --help" prints the version.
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

    // Points into words.options, which must stay unchanged for as long as this map is used.
    std::map<std::string, const GivenOption*> given;
    for (const GivenOption& option : words.options) {
        // The folder option is accepted for every command without standing in the table. An empty
        // name matches no entry, so this is also where unknown options are refused.
        const bool known = option.name == "--directory" ||
                           std::find(taken->second.begin(), taken->second.end(), option.name) != taken->second.end();
        if (!known)
            throw UsageError(command + " has no option '" + option.written + "'");
        // Keyed by the long name, so "-n --dry-run" counts as the same option given twice.
        if (given.count(option.name))
            throw UsageError(option.name == "--directory" ? "-C (--directory) is given twice" : option.name + " is given twice");
        given[option.name] = &option;
    }
    // An absent option stays unset instead of getting a default here; the default is chosen where
    // the command runs.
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
        // Kept as text: a word that is no number is not refused here but when the command converts
        // it.
        invocation.numbers = rest;
        // Unset is not the same as 1: with a count Run calls CopyRange, without one CopyBlock.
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
        // history has no options in the table, so both flags stay false for it.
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
        // Only free and map are left at this point. A command added to CommandOptions without a
        // branch of its own above would end up here and run as map.
        if (!rest.empty())
            throw UsageError(command + " takes options only, not '" + rest.front() + "'");
        invocation.action = command == "free" ? Invocation::Action::Free : Invocation::Action::Map;
        // All the options of both commands are read for either; one that belongs only to the other
        // was refused above and is unset here.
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
