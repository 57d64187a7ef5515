#pragma once

#include "platform/ShowMessage.h"
#include "window/WindowManagerClose.h"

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

    /// Runs the work of an event handler, on a thread of its own, and
    /// returns when it ends. An error that leaves it goes to the error box
    /// rather than into the event loop, and the window stays usable. While
    /// it works, the window answers the system however long a call of the
    /// work takes: it paints, answers the window manager and keeps the busy
    /// cursor; input waits for the work's end. The work touches no widget:
    /// what it needs of them is read before, and its messages and questions
    /// are shown on the window's thread (OnWindowThread). One handler works
    /// at a time: one asked for meanwhile (an offer queued by a drop, say)
    /// runs once the work has ended, and so keeps copies of what it needs.
    /// Where no thread can be had, the work is done on the window's thread,
    /// as the command line does it.
    static void RunHandler(std::function<void()> handler);

    /// Makes `call` on the window's thread, from a work's thread too, and
    /// returns once it is made.
    static void OnWindowThread(const std::function<void()>& call);

    /// Whether a handler is at work: the window then takes no drop, and
    /// puts a close off until the work's end (CloseAfterWork).
    static bool Working();

    /// Closes `window` once the handler at work has ended; what was asked
    /// for meanwhile is not done then.
    static void CloseAfterWork(QWidget* window);

private:
    QString title_;
    TWindowManagerClose windowManagerClose_;
    MessagePresenter previousPresenter_;
    QuestionPresenter previousAsker_;
};
