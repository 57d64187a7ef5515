/*
 * Turns the command line into either a text to print or a working folder to start in. The answer
 * for help and version has to be sought first, because the folder step knows no options and would
 * look up "--help" as a path. That step classifies its one path, and only for a file of another
 * name does it try reading it as a plan. Refusals leave as exceptions, thrown before the working
 * folder is changed.
 */
#include "window/StartFolder.h"

#include "index/CopyBlock.h"
#include "index/PlanFile.h"
#include "platform/Exception.h"
#include "platform/Folders.h"
#include "platform/LowerCase.h"
#include "platform/WorkingFolder.h"

std::optional<std::string> AnswerWithoutWindow(const std::vector<std::string>& arguments)
{
    // The first match in order wins: "--version --help" gives the version. After "--" the search
    // ends, so "-- --help" gives nothing here and "--help" is later taken as a path.
    for (const std::string& argument : arguments) {
        if (argument == "--")
            break;
        if (argument == "--help")
            return "Usage: brennvik [--] [FOLDER | FILE | PLAN]\n"
                   "\n"
                   "Copies a used block of Anim.idx onto an empty one, in a window.\n"
                   "With a FOLDER it works on the Anim.idx in it; with a FILE named Anim.idx in\n"
                   "any letter case, on that file; with a PLAN, a text file of copies, on the\n"
                   "Anim.idx beside it, and offers to apply the plan; with none, on the\n"
                   "Anim.idx of the current folder.\n"
                   "A right click on the window, Shift+F10 or the Menu key opens its menu:\n"
                   "«Свободные номера…» (the free numbers), «Применить план…» (a plan),\n"
                   "«Копировать несколько блоков…» (a run of blocks) and «Отменить последнее\n"
                   "копирование» (the last change taken back).\n"
                   "\n"
                   "  --help     show this help and end\n"
                   "  --version  show the version and end\n"
                   "  --         take what follows as the path, even when it begins with -\n";
        if (argument == "--version")
            return "brennvik " BRENNVIK_VERSION "\n";
    }
    return std::nullopt;
}

namespace {

// Whether the file at `path` can be read, and reads as a plan of at least
// one copy: an empty file, whatever its name, is no plan handed over, nor
// is one too large to read.
bool ReadsAsPlan(const std::string& path)
{
    try {
        return !ReadPlan(path, path).copies.empty();
    } catch (const std::exception&) {
        // Whatever kept the plan from being read is dropped here; the caller throws its own
        // refusal, naming the path.
        return false;
    }
}

} // namespace

std::string AsParagraphs(const std::string& text)
{
    std::string joined = text;
    // One character replaces another, so the length and the positions still to be searched hold.
    // "a\nb\n\nc\n" becomes "a b\n\nc\n": both breaks of the blank line stay, the first for the
    // break after it, the second for the break before it, and the last for having nothing after
    // it.
    for (std::size_t at = joined.find('\n'); at != std::string::npos; at = joined.find('\n', at + 1)) {
        const bool lineBefore = at > 0 && joined[at - 1] != '\n';
        const bool proseAfter = at + 1 < joined.size() && joined[at + 1] != '\n' && joined[at + 1] != ' ';
        if (lineBefore && proseAfter)
            joined[at] = ' ';
    }
    return joined;
}

std::optional<std::string> EnterStartFolder(const std::vector<std::string>& given)
{
    std::vector<std::string> arguments = given;
    // Only a leading "--" goes, so in "-- --" the second one is the path. A lone "--" leaves no
    // argument and counts as none given.
    if (!arguments.empty() && arguments.front() == "--")
        arguments.erase(arguments.begin());
    if (arguments.empty())
        return std::nullopt;
    if (arguments.size() > 1)
        throw EArgumentError("Give one folder, or one file named " + std::string(IndexFileName) + ", not " +
                             std::to_string(arguments.size()) + " arguments");
    const std::string& path = arguments.front();
    switch (KindOfPath(path)) {
    case PathKind::Missing:
        throw EArgumentError("Cannot find " + path);
    case PathKind::Folder:
        SetWorkingFolder(path);
        return std::nullopt;
    case PathKind::File: {
        const PathParts parts = SplitPath(path);
        if (!EqualIgnoringAsciiCase(parts.name, IndexFileName)) {
            // Tried before the folder is entered, since a relative path would no longer lead to
            // the file afterwards. For the same reason the bare name is returned, not the path.
            if (!ReadsAsPlan(path))
                throw EArgumentError("Cannot work on " + path + ": give a folder, or a file named " + IndexFileName);
            SetWorkingFolder(parts.folder);
            return parts.name;
        }
        SetWorkingFolder(parts.folder);
        // That very file, not another that a look-up by letter case finds.
        WorkOnHandedFile(HandedFile{parts.name, path});
        return std::nullopt;
    }
    }
    return std::nullopt;
}
