/*
 * Keeps one replaceable presenter each for messages, notices, progress and questions, and sends
 * every call to the one installed. The presenters are shared by the whole process and read without
 * a lock. With none installed, messages are printed, notices become messages, progress is dropped
 * and questions are answered no.
 */
#include "platform/ShowMessage.h"

#include "platform/InterruptHold.h"

#include <cstdio>
#include <utility>

namespace {

// A static inside the function is built at its first use, so a presenter can be installed even
// while other globals are being initialized.
MessagePresenter& Presenter()
{
    static MessagePresenter presenter;
    return presenter;
}

MessagePresenter& NoticePresenter()
{
    static MessagePresenter presenter;
    return presenter;
}

ProgressPresenter& ProgressShower()
{
    static ProgressPresenter presenter;
    return presenter;
}

QuestionPresenter& Asker()
{
    static QuestionPresenter presenter;
    return presenter;
}

} // namespace

void ShowMessage(const std::string& text)
{
    if (const auto& presenter = Presenter()) {
        presenter(text);
        return;
    }
    // The C library's output, not iostreams: the window programs then carry
    // no stream and locale machinery that they never use.
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fputc('\n', stdout);
    // Flushed at once, so the line is out even when the output is a pipe or file.
    std::fflush(stdout);
}

MessagePresenter SetMessagePresenter(MessagePresenter presenter)
{
    return std::exchange(Presenter(), std::move(presenter));
}

void ShowNotice(const std::string& text)
{
    if (const auto& presenter = NoticePresenter())
        presenter(text);
    else
        ShowMessage(text);
}

MessagePresenter SetNoticePresenter(MessagePresenter presenter)
{
    return std::exchange(NoticePresenter(), std::move(presenter));
}

void ShowProgress(const ProgressStage& stage, std::int64_t done, std::int64_t total)
{
    // Comes before the presenter and does not depend on one: work without a progress display can
    // be stopped too.
    InterruptionPoint();
    if (const auto& presenter = ProgressShower())
        presenter(stage, done, total);
}

ProgressPresenter SetProgressPresenter(ProgressPresenter presenter)
{
    return std::exchange(ProgressShower(), std::move(presenter));
}

bool AskYesNo(const std::string& text)
{
    const auto& presenter = Asker();
    // An empty presenter ends the test early, since calling it would throw.
    return presenter && presenter(text);
}

QuestionPresenter SetQuestionPresenter(QuestionPresenter presenter)
{
    return std::exchange(Asker(), std::move(presenter));
}
