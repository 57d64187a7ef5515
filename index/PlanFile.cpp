/*
 * Turns the text of a plan into a list of copies and makes the messages that point back to its
 * lines. ReadPlan loads the file whole and hands it to ParsePlan, which splits it into lines and
 * fields and either returns a complete plan or throws every mistake together. Copy i of a parsed
 * plan came from lines[i], and PlanPlace and RefusalLine rely on that pairing. Only the form of
 * the numbers and the range of COUNT are checked here, not whether the blocks exist in the index
 * file.
 */
#include "index/PlanFile.h"

#include "index/CopyRange.h"
#include "index/Messages.h"
#include "index/plan/PlanRanges.h"
#include "platform/Exception.h"
#include "platform/FileStream.h"
#include "platform/StrToInt.h"

#include <algorithm>
#include <cstdint>
#include <string>

namespace {

// The fields of a line, apart by spaces or tabs.
std::vector<std::string_view> Fields(std::string_view line)
{
    // The fields are views into the caller's text and must not outlive it.
    std::vector<std::string_view> fields;
    std::size_t at = 0;
    while ((at = line.find_first_not_of(" \t", at)) != std::string_view::npos) {
        // The last field has no blank after it; min turns the npos of that search into the line's
        // end.
        const std::size_t end = std::min(line.find_first_of(" \t", at), line.size());
        fields.push_back(line.substr(at, end - at));
        at = end;
    }
    return fields;
}

} // namespace

std::int64_t PlanBlocks(const Plan& plan)
{
    return CopiesBlocks(plan.copies);
}

std::string PlanPlace(const Plan& plan, std::size_t copy)
{
    // A plan without a name returns before `lines` is read.
    return plan.name.empty() ? std::string() : plan.name + ":" + std::to_string(plan.lines[copy]) + ": ";
}

std::string RefusalLine(const Plan& plan, const PlanRefusal& refusal)
{
    std::string line = PlanPlace(plan, refusal.copy) + refusal.text;
    // filledBy is the index of a copy, not a line number: comments and blank lines make the two
    // differ, so it is looked up in `lines`.
    if (refusal.filledBy)
        line += " " + FilledByLineText(plan.lines[*refusal.filledBy]);
    return line;
}

Plan ParsePlan(const std::string& name, std::string_view text)
{
    // Left in place, the mark would become part of the first field.
    if (text.starts_with("\xEF\xBB\xBF"))
        text.remove_prefix(3);
    Plan plan{name, {}, {}};
    std::vector<std::string> mistakes;
    std::size_t number = 0;
    while (!text.empty()) {
        // Counted before any line is skipped, so that the numbers match those an editor shows.
        ++number;
        const std::size_t end = std::min(text.find('\n'), text.size());
        std::string_view line = text.substr(0, end);
        // A last line without '\n' has nothing to step over: for "1 2" end is 3, and min holds the
        // step at 3 rather than 4.
        text.remove_prefix(std::min(end + 1, text.size()));
        // Fields does not split on '\r', which would otherwise stay on the last field.
        if (line.ends_with('\r'))
            line.remove_suffix(1);
        line = line.substr(0, line.find('#'));

        const auto where = [&] { return name + ":" + std::to_string(number) + ": "; };
        const std::vector<std::string_view> fields = Fields(line);
        if (fields.empty())
            continue;
        // A line's first mistake is said, and the lines after it read on.
        if (fields.size() > 3 || fields.size() < 2) {
            mistakes.push_back(where() + "a copy is SOURCE NEW or SOURCE NEW COUNT, not " +
                               std::to_string(fields.size()) + (fields.size() == 1 ? " field" : " fields"));
            continue;
        }
        // Three places are enough, as lines with more fields were turned away above.
        std::int32_t numbers[3] = {};
        try {
            for (std::size_t i = 0; i < fields.size(); ++i)
                numbers[i] = StrToInt(std::string(fields[i]));
        } catch (const EConvertError& error) {
            mistakes.push_back(where() + error.Message());
            continue;
        }
        // The count stays empty when the line gives none, rather than being set to 1 here.
        PlannedCopy copy{numbers[0], numbers[1], std::nullopt};
        if (fields.size() == 3) {
            if (numbers[2] < 1 || numbers[2] > MostRangeBlocks) {
                mistakes.push_back(where() + "COUNT must be from 1 to " + std::to_string(MostRangeBlocks) + ", not " +
                                   std::string(fields[2]));
                continue;
            }
            copy.count = numbers[2];
        }
        // Both lists grow together, and only once the whole line has passed, which keeps their
        // indexes in step.
        plan.copies.push_back(copy);
        plan.lines.push_back(number);
    }
    // PlanError takes its message from the first mistake, so it must not be made from an empty
    // list. A text of only comments and blank lines is no mistake and gives an empty plan.
    if (!mistakes.empty())
        throw PlanError(name, std::move(mistakes));
    return plan;
}

Plan ReadPlan(const std::string& path, const std::string& name)
{
    TFileStream file(path, TFileMode::OpenReadHanded);
    // Read whole, so it must fit in memory: one larger than memory can be
    // addressed is refused, never read cut at the size the address allows.
    const std::int64_t size = file.Size();
    if (static_cast<std::uint64_t>(size) >= std::string().max_size())
        throw EReadError("Cannot read plan " + path + ": it holds " + std::to_string(size) +
                         " bytes, more than this program can hold in memory");
    std::string text(static_cast<std::size_t>(size), '\0');
    file.ReadBuffer(text.data(), text.size());
    // The plan keeps numbers and its own name, no views, so `text` may go once this returns.
    return ParsePlan(name, text);
}
