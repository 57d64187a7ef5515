#pragma once

#include "platform/InterruptHold.h"
#include "platform/ShowMessage.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

/// What the window shows of its work while it runs, the same for every
/// toolkit, which only draws it: once the work has run for a while
/// (ProgressDelay) without a message of its own up, a box with the stage
/// and how far it has come (as the command line's progress line tells it)
/// and the button «Остановить». Stopping meets the work as the command
/// line's Ctrl-C does (InterruptRequest): before the commit the change is
/// put back and the words say nothing was changed; after it the work ends
/// as made and says so as usual. Made on the window's thread for one piece
/// of work, before it begins on its own thread; the work's progress, told
/// on that thread, is kept for the box to read on the window's.
class WorkProgress {
public:
    using Clock = std::chrono::steady_clock;

    /// How long the work runs before the box shows: about a second. Tests
    /// set it shorter or longer.
    static void SetDelay(Clock::duration delay);

    WorkProgress();
    ~WorkProgress();
    WorkProgress(const WorkProgress&) = delete;
    WorkProgress& operator=(const WorkProgress&) = delete;

    /// Whether the box is to be up now: the work has run for the delay
    /// since it began or since its last message or question was answered,
    /// and none is up.
    bool BoxDue() const;

    /// The box's words: the stage, its place among the stages and the
    /// blocks done of its total; before the first figure, that the work
    /// runs; once a stop is asked, that it stops.
    std::string Text() const;

    /// How far the stage has come, in thousandths; -1 while not known.
    int Thousandths() const;

    /// The button «Остановить»: asks the work to stop. Asked once; the
    /// button is greyed after (Stopping).
    void Stop();
    bool Stopping() const;

    /// Runs `work` through `run`, which runs it on the work's own thread
    /// and returns at its end, throwing its error. A stop that ended it is
    /// no error: the words that say what became of the file come back, to
    /// be shown once the box is gone (none, else). Any other error leaves.
    std::string Run(const std::function<void()>& work,
                                   const std::function<void(const std::function<void()>&)>& run);

    /// The box's title, after the program's: set apart from the work's own
    /// messages, which carry the program's title alone.
    static std::string BoxTitle(const std::string& title);

    /// The button's text.
    static constexpr const char* StopText = "Остановить";

private:
    void Told(const ProgressStage& stage, std::int64_t done, std::int64_t total);
    // Marks a message or question of the work as up, or answered.
    void Talking(bool up);

    InterruptRequest request_;
    ProgressPresenter previousProgress_;
    MessagePresenter previousMessage_;
    MessagePresenter previousNotice_;
    QuestionPresenter previousQuestion_;
    std::atomic<Clock::rep> quietSince_;
    std::atomic<bool> talking_{false};
    std::atomic<bool> noticed_{false};  // a notice (an interrupted copy undone) was told
    std::atomic<const char*> stage_{nullptr};
    std::atomic<int> number_{1};
    std::atomic<int> of_{1};
    std::atomic<std::int64_t> done_{0};
    std::atomic<std::int64_t> total_{0};
};
