#pragma once

#include "index/PlanFile.h"

#include <cstddef>
#include <string>
#include <vector>

/// The window's menu item that applies a plan file.
inline constexpr const char* ApplyPlanMenuText = "Применить п&лан…";

/// How many of a plan's copies the question lists.
inline constexpr std::size_t PlanLinesShown = 10;

/// The question before a plan is applied: which file it would change (the
/// full path of `indexPath`, since a plan may come from another folder), and
/// what it would do, as a dry run says it: how many copies and blocks, and
/// its first copies by line.
std::string PlanQuestionText(const Plan& plan, const std::string& indexPath);

/// A plan file chosen from the window's menu, dropped onto the window or
/// handed to the program, the same for every toolkit: reads the plan at
/// `path`, checks it, and asks whether to apply it, saying what it would
/// do; on yes, applies it as one change, all or nothing, recorded in the
/// history, and says «Усё!». A refusal, the first with its line, is said at
/// once, without the question, and so is a plan without copies. Messages
/// and the question go through ShowMessage and AskYesNo; the plan's lines
/// are named by its file name.
/// @throws as ReadPlan and ApplyPlan
void OfferPlan(const std::string& path);

/// Files dropped onto the window, the same for every toolkit: one file is
/// offered as a plan (OfferPlan). An Anim.idx or a folder is not read: the
/// window works on the file it started with, and says what a drop does and
/// how to work on another file; so it does for more than one file.
/// @throws as OfferPlan
void OfferDroppedFiles(const std::vector<std::string>& paths);

/// What the window says of a drop it does not take.
inline constexpr const char* DropOneFileText = "Перетащите в окно один файл плана.";
inline constexpr const char* DropIsForPlansText =
    "В окно перетаскивают файл плана, и он применяется к Anim.idx этого окна; чтобы работать с другим "
    "Anim.idx, перетащите его или его папку на значок программы.";
