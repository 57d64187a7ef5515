#pragma once

#include "platform/ShowMessage.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>

/// Shows the progress of the index commands (ShowProgress) on `err`, a
/// terminal, as one line redrawn in place, as dd's status=progress does:
/// once the work has run for a second, at most four times a second, the
/// stage and its place among the stages ("copying (2/2)"), the blocks done
/// and the total, the rate and the time left.
class ProgressLine {
public:
    explicit ProgressLine(std::FILE* err);
    /// Clears the line and removes the presenter.
    ~ProgressLine();
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;

    /// Takes the line off the terminal, so that whatever is written next
    /// starts on a clean line.
    void Clear();

private:
    using Clock = std::chrono::steady_clock;

    void Show(const ProgressStage& stage, std::int64_t done, std::int64_t total);

    std::FILE* err_;
    ProgressPresenter previous_;
    Clock::time_point start_;
    Clock::time_point drawn_;        // when the line was last drawn
    std::string stage_;
    Clock::time_point seen_;         // when progress was last told
    Clock::time_point stageStart_;
    std::size_t shown_ = 0;          // characters of the line on the terminal
};
