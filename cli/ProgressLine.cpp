#include "cli/ProgressLine.h"

#include "platform/ProcessArguments.h"

#include <algorithm>

namespace {

constexpr auto Wait = std::chrono::seconds(1);            // before the first drawing
constexpr auto Between = std::chrono::milliseconds(250);  // between two drawings

} // namespace

ProgressLine::ProgressLine(std::FILE* err)
    : err_(err),
      previous_(SetProgressPresenter(
          [this](const ProgressStage& stage, std::int64_t done, std::int64_t total) { Show(stage, done, total); })),
      start_(Clock::now()), seen_(start_)
{
}

ProgressLine::~ProgressLine()
{
    SetProgressPresenter(previous_);
    Clear();
}

void ProgressLine::Clear()
{
    if (shown_ == 0)
        return;
    // Blanks, not an escape sequence: every terminal and console takes them.
    WriteText(err_, '\r' + std::string(shown_, ' ') + '\r');
    std::fflush(err_);
    shown_ = 0;
}

void ProgressLine::Show(const ProgressStage& stage, std::int64_t done, std::int64_t total)
{
    const Clock::time_point now = Clock::now();
    // A stage began when the one before it was last seen (the work, when it
    // is the first): its rate is known from its first drawing.
    if (stage_ != stage.name) {
        stage_ = stage.name;
        stageStart_ = seen_;
    }
    seen_ = now;
    if (now - start_ < Wait || (shown_ > 0 && now - drawn_ < Between))
        return;
    drawn_ = now;
    // The rate of this stage so far; the time left at that rate.
    const double seconds = std::chrono::duration<double>(now - stageStart_).count();
    const double rate = seconds > 0 ? static_cast<double>(done) / seconds : 0;
    std::string line = stage_ + " (" + std::to_string(stage.number) + "/" + std::to_string(stage.of) + ") " +
                       std::to_string(done) + "/" + std::to_string(total) + " blocks";
    if (rate >= 1) {
        line += ", " + std::to_string(static_cast<std::int64_t>(rate)) + " blocks/s, " +
                std::to_string(static_cast<std::int64_t>(static_cast<double>(total - done) / rate + 0.999)) + " s left";
    }
    const std::size_t length = line.size();
    if (length < shown_)
        line.append(shown_ - length, ' ');  // over the longer line before
    WriteText(err_, '\r' + line);
    std::fflush(err_);
    shown_ = std::max(shown_, length);
}
