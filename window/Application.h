#pragma once

#include "platform/ShowMessage.h"

#include <QApplication>

#include <functional>

/// The application object: the toolkit's application, titled after the
/// executable, with ShowMessage shown in message windows and errors that
/// leave an event handler shown in the error box.
class TApplication : public QApplication {
public:
    TApplication(int& argc, char** argv);
    ~TApplication() override;

    /// The executable's name as a title; every message window carries it.
    const QString& Title() const { return title_; }

    /// Runs an event handler. An error that leaves it goes to the error box
    /// rather than into the event loop, and the window stays usable.
    static void RunHandler(const std::function<void()>& handler);

private:
    QString title_;
    MessagePresenter previousPresenter_;
    QuestionPresenter previousAsker_;
};
