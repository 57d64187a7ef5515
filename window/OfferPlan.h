#pragma once

#include "index/PlanFile.h"

#include <cstddef>
#include <string>

/// The window's menu item that applies a plan file.
inline constexpr const char* ApplyPlanMenuText = "Применить план…";

/// How many of a plan's copies the question lists.
inline constexpr std::size_t PlanLinesShown = 10;

/// The question before a plan is applied: what it would do, as a dry run
/// says it: how many copies and blocks, and its first copies by line.
std::string PlanQuestionText(const Plan& plan);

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
