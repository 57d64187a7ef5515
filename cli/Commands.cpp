#include "cli/Commands.h"

#include "cli/CommandLine.h"
#include "cli/MapPicture.h"
#include "cli/ProgressLine.h"
#include "index/BlockLayout.h"
#include "index/BlockMap.h"
#include "index/BlockStatus.h"
#include "index/ChangeOrigin.h"
#include "index/CopyBlock.h"
#include "index/CopyPlan.h"
#include "index/CopyRange.h"
#include "index/FreeBlocks.h"
#include "index/Messages.h"
#include "index/PlanFile.h"
#include "index/UndoChange.h"
#include "platform/Exception.h"
#include "platform/Folders.h"
#include "platform/InterruptHold.h"
#include "platform/ProcessArguments.h"
#include "platform/ShowMessage.h"
#include "platform/StrToInt.h"
#include "platform/WorkingFolder.h"

#include <charconv>
#include <cstdio>
#include <functional>
#include <optional>

namespace {

// Writes a text to standard output or error, taking the progress line off
// the terminal first.
using Writer = std::function<void(std::FILE* stream, const std::string& text)>;

// The most mistakes or refusals of a plan listed; the rest are counted.
constexpr std::size_t MostListed = 20;

// The blocks of a copy and where they go: "block 261 onto 3023", "blocks
// 201-203 onto 210-212".
std::string BlocksOntoText(const PlannedCopy& copy)
{
    const std::int64_t last = copy.count.value_or(1) - 1;
    if (last == 0)
        return "block " + std::to_string(copy.source) + " onto " + std::to_string(copy.target);
    return "blocks " + std::to_string(copy.source) + "-" + std::to_string(copy.source + last) + " onto " +
           std::to_string(copy.target) + "-" + std::to_string(copy.target + last);
}

std::string ReadStandardInput()
{
    std::string text;
    char piece[64 * 1024];
    std::size_t got;
    while ((got = std::fread(piece, 1, sizeof piece, stdin)) > 0)
        text.append(piece, got);
    if (std::ferror(stdin))
        throw EReadError("Stream read error");
    return text;
}

// Makes the copies of `plan` (or checks them, for a dry run) and says the
// outcome on `out`: what a dry run would do, line by line; each refused line
// (the first MostListed, then how many more), naming the line that fills its
// block where one does; or "Усё!" once everything is on disk, after what was
// made on `err` when `tellMade`.
int MakePlan(const Plan& plan, bool dryRun, const std::string& origin, bool tellMade, std::FILE* out, std::FILE* err,
             const Writer& write)
{
    const std::vector<PlannedCopy>& copies = plan.copies;
    // A plan's refusals name their blocks; a copy's are a copy's own.
    const std::vector<PlanRefusal> refusals = ApplyPlan(copies, dryRun, origin, !plan.name.empty());
    std::string lines;
    auto refusal = refusals.begin();
    for (std::size_t i = 0; i < copies.size() && refusal - refusals.begin() < static_cast<std::ptrdiff_t>(MostListed);
         ++i) {
        if (refusal != refusals.end() && refusal->copy == i) {
            lines += RefusalLine(plan, *refusal) + '\n';
            ++refusal;
        } else if (dryRun) {
            lines += PlanPlace(plan, i) + "would copy " + BlocksOntoText(copies[i]) + '\n';
        }
    }
    if (refusal != refusals.end())
        lines += plan.name + ": " + std::to_string(refusals.end() - refusal) + " more lines refused\n";
    if (refusals.empty() && dryRun)
        lines += "Dry run: nothing changed.\n";
    if (refusals.empty() && !dryRun) {
        if (tellMade)
            write(err, "brennvik-cli: made " +
                           CopiesAndBlocksText(static_cast<std::int64_t>(copies.size()), PlanBlocks(plan)) + '\n');
        lines += std::string(DoneText) + '\n';
    }
    write(out, lines);
    return refusals.empty() ? ExitDone : ExitRefused;
}

// Takes back the newest change (or says what it would, or drops it from
// the history): the change on standard error, the outcome on `out`.
int Undo(const Invocation& invocation, std::FILE* out, std::FILE* err, const Writer& write, std::string& made)
{
    const UndoMode mode = invocation.dryRun ? UndoMode::DryRun
                          : invocation.forget ? UndoMode::Forget
                                              : UndoMode::Undo;
    const UndoOutcome outcome = UndoNewestChange(mode);
    if (!outcome.change) {
        write(out, std::string(NothingToUndoText) + '\n');
        return ExitRefused;
    }
    const std::string line = ChangeLine(*outcome.change);
    if (outcome.refusal) {
        write(out, *outcome.refusal + '\n');
        write(err, "brennvik-cli: the change: " + line + "\nbrennvik-cli: 'brennvik-cli undo --forget' drops it from the " +
                       "history and leaves the file as it is; the changes before it can then be taken back\n");
        return ExitRefused;
    }
    switch (mode) {
    case UndoMode::DryRun:
        write(out, "would take back: " + line + "\nDry run: nothing changed.\n");
        break;
    case UndoMode::Forget:
        write(err, "brennvik-cli: dropped from the history, the file left as it is: " + line + '\n');
        write(out, std::string(DoneText) + '\n');
        made = "the change was dropped from the history, and the file left as it is";
        break;
    case UndoMode::Undo:
        write(err, "brennvik-cli: took back: " + line + '\n');
        write(out, std::string(DoneText) + '\n');
        made = "the change was taken back";
        break;
    }
    return ExitDone;
}

// Shows the index commands' messages as lines of `out` and remembers the
// last, so the outcome can become the exit status; `beforeDone`, when set,
// runs before "Усё!" is shown.
class LinePresenter {
public:
    LinePresenter(std::FILE* out, const Writer& write)
        : previous_(SetMessagePresenter([this, out, &write](const std::string& text) {
              if (text == DoneText && beforeDone)
                  beforeDone();
              write(out, text + '\n');
              std::fflush(out);
              last = text;
          }))
    {
    }
    ~LinePresenter() { SetMessagePresenter(previous_); }
    LinePresenter(const LinePresenter&) = delete;
    LinePresenter& operator=(const LinePresenter&) = delete;

    std::string last;
    std::function<void()> beforeDone;

private:
    MessagePresenter previous_;
};

// Runs the command; `tellMade`: a person watches standard error, and is
// told what a range or plan made. `watchInterrupts` is called once the
// command's work begins (a plan read first); `made` says what the command
// changed, once it has.
int Run(const Invocation& invocation, std::FILE* out, std::FILE* err, const Writer& write, bool tellMade,
        const std::function<void()>& watchInterrupts, std::string& made)
{
    if (invocation.directory)
        SetWorkingFolder(*invocation.directory);
    if (invocation.action != Invocation::Action::Apply)
        watchInterrupts();
    SetChangeMaker(ChangeMaker::CommandLine);
    LinePresenter presenter(out, write);
    switch (invocation.action) {
    case Invocation::Action::Help:
        write(out, UsageText());
        return ExitDone;
    case Invocation::Action::Version:
        write(out, "brennvik-cli " BRENNVIK_VERSION "\n");
        return ExitDone;
    case Invocation::Action::Copy:
        if (invocation.dryRun) {
            const PlannedCopy copy{StrToInt(invocation.numbers[0]), StrToInt(invocation.numbers[1]), invocation.count};
            return MakePlan(Plan{{}, {copy}, {1}}, true, {}, false, out, err, write);
        }
        if (invocation.count) {
            if (tellMade) {
                presenter.beforeDone = [&] {
                    const PlannedCopy copy{StrToInt(invocation.numbers[0]), StrToInt(invocation.numbers[1]),
                                           invocation.count};
                    write(err, "brennvik-cli: copied " + BlocksOntoText(copy) + '\n');
                };
            }
            CopyRange(invocation.numbers[0], invocation.numbers[1], *invocation.count);
        } else
            CopyBlock(invocation.numbers[0], invocation.numbers[1]);
        if (presenter.last != DoneText)
            return ExitRefused;
        made = "the copy was made";
        return ExitDone;
    case Invocation::Action::Apply: {
        const Plan plan = invocation.plan == "-" ? ParsePlan("(standard input)", ReadStandardInput())
                                                 : ReadPlan(invocation.plan, invocation.plan);
        watchInterrupts();
        // Nothing asked for is done at once: no file is needed for it.
        if (plan.copies.empty()) {
            write(out, plan.name + " holds no copy: nothing changed.\n");
            return ExitDone;
        }
        const std::string origin =
            "apply " + (invocation.plan == "-" ? std::string("(standard input)") : AbsolutePathOf(invocation.plan));
        const int status = MakePlan(plan, invocation.dryRun, origin, tellMade, out, err, write);
        if (status == ExitDone && !invocation.dryRun)
            made = "the plan was made";
        return status;
    }
    case Invocation::Action::Undo:
        return Undo(invocation, out, err, write, made);
    case Invocation::Action::History: {
        std::string lines;
        std::string damaged;
        std::string newer;  // when the change after it was made
        for (const RecordedChange& change : RecordedChanges()) {
            if (!change.damaged) {
                lines += ChangeLine(change) + '\n';
                newer = LocalTimeText(change.time);
                continue;
            }
            // Named once, apart from the lines that scripts read.
            const std::string which = !change.origin.empty() ? "made at " + LocalTimeText(change.time)
                                      : newer.empty()        ? std::string("recorded as the newest")
                                                             : "recorded before the one of " + newer;
            damaged += "brennvik-cli: the change " + which +
                       " cannot be read from the history: it cannot be taken back; 'brennvik-cli undo --forget' "
                       "drops it once it is the newest\n";
        }
        write(err, damaged);
        if (lines.empty() && damaged.empty())
            write(err, "brennvik-cli: no change is recorded: there is nothing undo could take back\n");
        write(out, lines);
        return ExitDone;
    }
    case Invocation::Action::Status: {
        // Every number in its place, one outside the file with its refusal.
        int status = ExitDone;
        for (const BlockState& state : BlockStatus(invocation.numbers)) {
            if (!state.outside.empty()) {
                write(out, state.outside + '\n');
                status = ExitRefused;
                continue;
            }
            write(out, std::to_string(state.number) + (state.inUse ? " used\n" : " empty\n"));
        }
        return status;
    }
    case Invocation::Action::Free: {
        // One write for the whole list, which may be hundreds of thousands
        // of lines.
        const auto free =
            FreeBlocks(invocation.from.value_or(FirstNumber), invocation.count.value_or(10), invocation.run.value_or(1));
        if (!free)
            return ExitRefused;
        std::string lines;
        for (const std::int32_t number : free->starts) {
            char digits[12];
            lines.append(digits, std::to_chars(digits, digits + sizeof digits, number).ptr);
            lines += '\n';
        }
        write(out, lines);
        if (!free->starts.empty())
            return ExitDone;
        // Nothing found: the status tells a script, as grep's does, and a
        // line of standard error tells a person where it looked and, for a
        // run, the longest there is; the output stays empty.
        const std::string from = std::to_string(invocation.from.value_or(FirstNumber));
        const std::int32_t run = invocation.run.value_or(1);
        const std::string looked = "every block from " + from + " to " + std::to_string(free->last) + ", the last";
        if (run == 1)
            write(err, "brennvik-cli: no empty block from " + from + " on: " + looked + ", is in use\n");
        else if (free->longest == 0)
            write(err, "brennvik-cli: no run of " + std::to_string(run) + " empty blocks from " + from + " on: " +
                           looked + ", is in use\n");
        else
            write(err, "brennvik-cli: no run of " + std::to_string(run) + " empty blocks from " + from +
                           " on; the longest is " + std::to_string(free->longest) + " from " +
                           std::to_string(free->longestStart) + "\n");
        return ExitRefused;
    }
    case Invocation::Action::Map: {
        const auto map = ReadBlockMap(invocation.from, invocation.to);
        if (!map)
            return ExitRefused;
        write(out, MapPicture(*map, !invocation.ascii && OutputTakesUtf8()));
        return ExitDone;
    }
    }
    return ExitError;
}

// Shows notices (an interrupted copy undone) as lines of standard error,
// apart from the outcome and the output a script reads.
class NoticeLines {
public:
    NoticeLines(std::FILE* err, const Writer& write)
        : previous_(SetNoticePresenter([this, err, &write](const std::string& text) {
              write(err, "brennvik-cli: " + text + '\n');
              std::fflush(err);
              shown_ = true;
          }))
    {
    }
    ~NoticeLines() { SetNoticePresenter(previous_); }
    NoticeLines(const NoticeLines&) = delete;
    NoticeLines& operator=(const NoticeLines&) = delete;

    /// Whether a notice was shown.
    bool Shown() const { return shown_; }

private:
    MessagePresenter previous_;
    bool shown_ = false;
};

} // namespace

int RunCommandLine(const std::vector<std::string>& arguments, std::FILE* out, std::FILE* err)
{
    // Long work shows how far it has come to a person at a terminal; a
    // script's standard error gets nothing more.
    std::optional<ProgressLine> progress;
    if (IsTerminal(err))
        progress.emplace(err);
    // Output that cannot be written (a full disk, a closed pipe) is an
    // error, said on standard error; that stream's own failures have
    // nowhere to be told.
    bool outputLost = false;
    const Writer write = [&](std::FILE* stream, const std::string& text) {
        if (progress)
            progress->Clear();
        if (!WriteText(stream, text) && stream == out)
            outputLost = true;
    };
    const NoticeLines notices(err, write);
    // Once the command has begun its work, a request to end the process is
    // answered by what became of the file, and then ends it.
    std::optional<InterruptWatch> watch;
    std::string made;  // what the command changed, once it has
    const auto unchanged = [&] {
        return std::string(notices.Shown() ? "the interrupted copy was undone, and nothing else was changed"
                                           : "nothing was changed");
    };
    // What was written must reach its file before a signal ends the process.
    const auto endAsRequested = [&] {
        std::fflush(out);
        std::fflush(err);
        InterruptWatch::EndAsRequested();
    };
    int status = ExitError;
    try {
        status = Run(ParseCommandLine(arguments), out, err, write, progress.has_value(), [&] { watch.emplace(); }, made);
    } catch (const EInterrupted&) {
        write(err, "brennvik-cli: interrupted: " + unchanged() + '\n');
        endAsRequested();
    } catch (const UsageError& error) {
        // One line for the mistake, as GNU tools say it; the whole usage
        // would bury it.
        write(err, std::string("brennvik-cli: ") + error.what() + "\nTry 'brennvik-cli --help' for more information.\n");
        status = ExitUsage;
    } catch (const PlanError& error) {
        std::string lines;
        const std::vector<std::string>& mistakes = error.Mistakes();
        for (std::size_t i = 0; i < mistakes.size() && i < MostListed; ++i)
            lines += "brennvik-cli: " + mistakes[i] + '\n';
        if (mistakes.size() > MostListed)
            lines += "brennvik-cli: " + error.PlanName() + ": " + std::to_string(mistakes.size() - MostListed) +
                     " more lines that are no copy\n";
        write(err, lines);
        status = ExitBadPlan;
    } catch (const EFLinkError& error) {
        // The window's words, with the full path.
        write(err, "brennvik-cli: " + ErrorBoxText(EFLinkError(AbsolutePathOf(error.FileName()), error.Reason())) + '\n');
        status = ExitError;
    } catch (const EFOpenError& error) {
        // Where and why, so that a script's user can mend it. The beginning
        // is the window's text, which scripts may match.
        write(err, "brennvik-cli: Cannot open file " + AbsolutePathOf(error.FileName()) + ": " +
                           FileOpenReason(error.Reason()) + ".\n");
        status = ExitError;
    } catch (const EFCreateError& error) {
        // Only a change makes a file, its history.
        write(err, "brennvik-cli: Cannot create file " + AbsolutePathOf(error.FileName()) + ": " +
                           FileCreateReason(error.Reason()) +
                           "; a copy needs room for its history there.\n");
        status = ExitError;
    } catch (const EFolderError& error) {
        write(err, "brennvik-cli: Cannot open folder " + AbsolutePathOf(error.FileName()) + ": " +
                           FolderOpenReason(error.Reason()) + ".\n");
        status = ExitError;
    } catch (const Exception& error) {
        write(err, "brennvik-cli: " + ErrorBoxText(error) + '\n');
        status = ExitError;
    } catch (const std::exception& error) {
        write(err, "brennvik-cli: " + ErrorBoxText(error) + '\n');
        status = ExitError;
    }
    // A line flushed on its own (the outcome, shown as it comes) that could
    // not be written leaves only the stream's error mark.
    if (std::fflush(out) != 0 || std::ferror(out) || outputLost) {
        write(err, "brennvik-cli: Cannot write to standard output.\n");
        status = ExitError;
    }
    if (watch && InterruptWatch::Requested()) {
        // An error has said what became of the file already.
        write(err, std::string("brennvik-cli: interrupted") +
                       (status == ExitError ? "" : ": " + (made.empty() ? unchanged() : made)) + '\n');
        endAsRequested();
    }
    return status;
}
