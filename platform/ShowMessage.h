#pragma once

#include <cstdint>
#include <functional>
#include <string>

/// Shows a text to the user in a modal message and returns once the user has
/// dismissed it.
using MessagePresenter = std::function<void(const std::string& text)>;

/// Shows `text` through the installed presenter. Without one, the text goes
/// to standard output as one line.
void ShowMessage(const std::string& text);

/// Installs `presenter` for ShowMessage (an empty one restores the default)
/// and returns the one it replaces.
MessagePresenter SetMessagePresenter(MessagePresenter presenter);

/// Tells the user of something that happened on the way to a command's
/// outcome (an interrupted copy undone, say) through the installed notice
/// presenter; without one, as ShowMessage shows it.
void ShowNotice(const std::string& text);

/// Installs `presenter` for ShowNotice (an empty one restores the default)
/// and returns the one it replaces.
MessagePresenter SetNoticePresenter(MessagePresenter presenter);

/// A stage of a long piece of work ("checking", "copying", "undoing"), and
/// its place among the work's stages: the `number`-th of `of`.
struct ProgressStage {
    const char* name;
    int number = 1;
    int of = 1;
};

/// How far a long piece of work has come: `done` of `total` blocks of its
/// stage.
using ProgressPresenter = std::function<void(const ProgressStage& stage, std::int64_t done, std::int64_t total)>;

/// Tells the installed progress presenter how far the work has come; without
/// one, nothing. Called for every chunk of work: a presenter keeps it cheap.
/// It is where long work may stop (InterruptionPoint).
/// @throws EInterrupted
void ShowProgress(const ProgressStage& stage, std::int64_t done, std::int64_t total);

/// Installs `presenter` for ShowProgress (an empty one removes it) and
/// returns the one it replaces.
ProgressPresenter SetProgressPresenter(ProgressPresenter presenter);

/// Asks the user a question with the answers yes and no, in a modal
/// message, and returns true for yes.
using QuestionPresenter = std::function<bool(const std::string& text)>;

/// Asks `text` through the installed presenter; without one, nobody can
/// answer, and the answer is no.
bool AskYesNo(const std::string& text);

/// Installs `presenter` for AskYesNo (an empty one removes it) and returns
/// the one it replaces.
QuestionPresenter SetQuestionPresenter(QuestionPresenter presenter);
