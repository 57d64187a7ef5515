#pragma once

#include "index/CopyPlan.h"

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

/// A plan of copies as a text file gives it: its name, as messages about it
/// name it, and each copy with the number of its line.
struct Plan {
    std::string name;
    std::vector<PlannedCopy> copies;
    std::vector<std::size_t> lines;
};

/// How many blocks the copies of `plan` make.
std::int64_t PlanBlocks(const Plan& plan);

/// Where copy number `copy` of `plan` stands, to begin what is said of it:
/// "PLAN:LINE: "; nothing for a plan without a name (one copy typed).
std::string PlanPlace(const Plan& plan, std::size_t copy);

/// A refusal of `plan`'s copy, said where it stands, naming the line that
/// fills its block where one does: "plan.txt:3: Новый блок 210 используется!
/// (его заполняет строка 1)".
std::string RefusalLine(const Plan& plan, const PlanRefusal& refusal);

/// A plan's text that does not read as one: every line that is no copy, in
/// order, each said beginning with where, "PLAN:LINE: ". The message is the
/// first.
class PlanError : public std::runtime_error {
public:
    PlanError(std::string plan, std::vector<std::string> mistakes)
        : std::runtime_error(mistakes.front()), plan_(std::move(plan)), mistakes_(std::move(mistakes))
    {
    }
    const std::string& PlanName() const { return plan_; }
    const std::vector<std::string>& Mistakes() const { return mistakes_; }

private:
    std::string plan_;
    std::vector<std::string> mistakes_;
};

/// Reads a plan's text: one copy a line, "SOURCE NEW" or "SOURCE NEW COUNT",
/// the fields apart by spaces or tabs, the numbers in any form the command
/// line takes; "#" begins a comment to the end of its line, and blank lines
/// are skipped. A UTF-8 byte-order mark at its start and CRLF line ends are
/// read as a Windows editor writes them.
/// @throws PlanError for every line that is no copy
Plan ParsePlan(const std::string& name, std::string_view text);

/// Reads the plan in the file `path`, which messages call `name`.
/// @throws EFOpenError, EReadError, PlanError
Plan ReadPlan(const std::string& path, const std::string& name);
