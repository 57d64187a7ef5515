/*
 * Stands between a running piece of work and the presenters it reports through: the constructor
 * swaps in presenters that note what passes and hand it on, and the destructor puts the former
 * ones back. Figures the work tells are left in atomics, from which BoxDue, Text and Thousandths
 * answer the window whenever it asks. Stop raises a request, and Run turns the interruption that
 * follows into closing words.
 */
#include "window/WorkProgress.h"

#include "platform/Exception.h"

#include <cstring>
#include <utility>

namespace {

// Held in the clock's own ticks, as Now() counts them, so BoxDue compares plain numbers. One value
// serves every WorkProgress.
std::atomic<WorkProgress::Clock::rep> delay{std::chrono::duration_cast<WorkProgress::Clock::duration>(
                                                std::chrono::seconds(1)).count()};

WorkProgress::Clock::rep Now()
{
    return WorkProgress::Clock::now().time_since_epoch().count();
}

// The index commands' stages, in the window's words.
const char* StageText(const char* stage)
{
    static constexpr struct {
        const char* name;
        const char* text;
    } stages[] = {
        {"checking", "Проверка"},
        {"copying", "Копирование"},
        {"undoing", "Отмена изменения"},
    };
    for (const auto& known : stages) {
        if (std::strcmp(known.name, stage) == 0)
            return known.text;
    }
    return "Работа";
}

constexpr const char* WorkingText = "Идёт работа…";
constexpr const char* StoppingText = "Остановка…";
constexpr const char* StoppedText = "Остановлено. Ничего не изменено.";
// When the work began by undoing a copy that was cut off, and said so.
constexpr const char* StoppedAfterNoticeText =
    "Остановлено. Прерванное копирование отменено, больше ничего не изменено.";

} // namespace

void WorkProgress::SetDelay(Clock::duration wait)
{
    delay = wait.count();
}

void WorkProgress::Talking(bool up)
{
    // The box goes while the work's own message is up, and comes back only
    // once the work has run on for the delay again. A message that fails
    // ends the work: the box is not wanted again then.
    if (!up)
        quietSince_ = Now();
    // Cleared only after quietSince_ is renewed. BoxDue reads the two in the opposite order, so it
    // cannot pair the end of a long message with the time before it and show the box at once.
    talking_ = up;
}

WorkProgress::WorkProgress()
    : previousProgress_(SetProgressPresenter(
          [this](const ProgressStage& stage, std::int64_t done, std::int64_t total) { Told(stage, done, total); })),
      previousMessage_(SetMessagePresenter({})), quietSince_(Now())
{
    // With no former presenter, the empty one set above stays in place.
    if (previousMessage_)
        SetMessagePresenter([this](const std::string& text) {
            Talking(true);
            previousMessage_(text);
            Talking(false);
        });
    previousNotice_ = SetNoticePresenter([this](const std::string& text) {
        noticed_ = true;
        if (previousNotice_)
            previousNotice_(text);
        else
            ShowMessage(text);
    });
    previousQuestion_ = SetQuestionPresenter([this](const std::string& text) {
        Talking(true);
        // Without a former presenter to ask, the answer is no.
        const bool yes = previousQuestion_ && previousQuestion_(text);
        Talking(false);
        return yes;
    });
}

// The presenters set by the constructor capture `this`, so the work must have ended before this
// runs.
WorkProgress::~WorkProgress()
{
    SetProgressPresenter(std::move(previousProgress_));
    SetMessagePresenter(std::move(previousMessage_));
    SetNoticePresenter(std::move(previousNotice_));
    SetQuestionPresenter(std::move(previousQuestion_));
}

void WorkProgress::Told(const ProgressStage& stage, std::int64_t done, std::int64_t total)
{
    number_ = stage.number;
    of_ = stage.of;
    total_ = total;
    done_ = done;
    // Stored last, so that a reader who finds a stage also finds figures told with one. Only the
    // pointer is kept: the name must outlive the call, as a literal does.
    stage_ = stage.name;
    if (previousProgress_)
        previousProgress_(stage, done, total);
}

std::string WorkProgress::BoxTitle(const std::string& title)
{
    return title + " — ход работы";
}

bool WorkProgress::BoxDue() const
{
    return !talking_ && Now() - quietSince_ >= delay;
}

std::string WorkProgress::Text() const
{
    if (request_.Asked())
        return StoppingText;
    const char* stage = stage_;
    if (!stage)
        return WorkingText;
    // Appended in place: the small Windows programs carry little code.
    std::string text = StageText(stage);
    const auto add = [&text](const char* before, std::int64_t figure) {
        text += before;
        text += std::to_string(static_cast<long long>(figure));
    };
    // Stage "copying", 1 of 2, with 5 of 10 blocks done, reads «Копирование (1/2): 5 из 10
    // блоков».
    add(" (", number_);
    add("/", of_);
    add("): ", done_);
    add(" из ", total_);
    return text + " блоков";
}

int WorkProgress::Thousandths() const
{
    // Read once, so that the value checked against zero is the one divided by. One block of 3
    // gives 1 * 1000 / 3 = 333.
    const std::int64_t total = total_;
    if (!stage_ || total <= 0)
        return -1;
    return static_cast<int>(done_ * 1000 / total);
}

void WorkProgress::Stop()
{
    request_.Ask();
}

bool WorkProgress::Stopping() const
{
    return request_.Asked();
}

std::string WorkProgress::Run(const std::function<void()>& work,
                              const std::function<void(const std::function<void()>&)>& run)
{
    try {
        run(work);
    } catch (const EInterrupted&) {
        // An interruption that did not come through Stop is passed on as an error.
        if (!request_.Asked())
            throw;
        return noticed_ ? StoppedAfterNoticeText : StoppedText;
    }
    return {};
}
