#include "window/Application.h"

#include "platform/ApplicationTitle.h"
#include "platform/Exception.h"
#include "window/MessageWindows.h"
#include "window/ProgressBox.h"

#include <QCursor>
#include <QGuiApplication>
#include <QIcon>
#include <QPixmap>
#include <QPointer>
#include <QWidget>
#include <QThread>
#include <QTimer>

#include <exception>
#include <thread>

// The application icon, compiled in. Read from the picture's own data, it
// costs no search for image format plugins at start-up.
#include "window/MAINICON.xpm"

TApplication::TApplication(int& argc, char** argv)
    : QApplication(argc, argv), title_(QString::fromStdString(ApplicationTitle(applicationFilePath().toStdString())))
{
    setWindowIcon(QIcon(QPixmap(MAINICON)));
    // Shown on the window's thread, whichever thread the work runs on.
    previousPresenter_ = SetMessagePresenter([this](const std::string& text) {
        OnWindowThread([&] { ShowMessageWindow(title_, QString::fromStdString(text)); });
    });
    previousAsker_ = SetQuestionPresenter([this](const std::string& text) {
        bool yes = false;
        OnWindowThread([&] { yes = AskInQuestionWindow(title_, QString::fromStdString(text)); });
        return yes;
    });
}

void TApplication::OnWindowThread(const std::function<void()>& call)
{
    if (QThread::currentThread() == instance()->thread())
        call();
    else
        QMetaObject::invokeMethod(instance(), call, Qt::BlockingQueuedConnection);
}

TApplication::~TApplication()
{
    SetMessagePresenter(previousPresenter_);
    SetQuestionPresenter(previousAsker_);
}

namespace {

// The busy cursor while a handler works (undoing a cut-off copy can take
// seconds), shown at once: the handler holds the event loop, so the
// cursor's change and what waits to be painted go out now, while input
// waits for the handler's end.
class BusyCursor {
public:
    BusyCursor()
    {
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
    ~BusyCursor() { QGuiApplication::restoreOverrideCursor(); }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

int handlersAtWork = 0;
QPointer<QWidget> closeAfterWork;

// While a handler works a close asked for waits, and is done at the end,
// however the work ends.
class AtWork {
public:
    AtWork() { ++handlersAtWork; }
    ~AtWork()
    {
        if (--handlersAtWork == 0 && closeAfterWork) {
            QWidget* window = closeAfterWork;
            QTimer::singleShot(0, window, [window] { window->close(); });
            closeAfterWork = nullptr;
        }
    }
    AtWork(const AtWork&) = delete;
    AtWork& operator=(const AtWork&) = delete;
};

// Runs `work` on a thread of its own while this one goes on with its event
// loop, input aside, until the work ends: the window paints and answers the
// window manager however long a call of the work takes (a flush of
// gigabytes). The work's error is thrown here.
void RunOnAThreadOfItsOwn(const std::function<void()>& work)
{
    QEventLoop waiting;
    std::exception_ptr failure;
    std::thread worker([&] {
        try {
            work();
        } catch (...) {
            failure = std::current_exception();
        }
        QMetaObject::invokeMethod(&waiting, [&waiting] { waiting.quit(); }, Qt::QueuedConnection);
    });
    waiting.exec(QEventLoop::ExcludeUserInputEvents);
    worker.join();
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace

bool TApplication::Working()
{
    return handlersAtWork > 0;
}

void TApplication::CloseAfterWork(QWidget* window)
{
    closeAfterWork = window;
}

void TApplication::RunHandler(const std::function<void()>& handler)
{
    const QString title = static_cast<TApplication*>(instance())->Title();
    try {
        const AtWork atWork;
        const BusyCursor busy;
        if (handlersAtWork > 1)
            handler();
        else
            RunShowingProgress(title, handler, RunOnAThreadOfItsOwn);
    } catch (const Exception& error) {
        ShowErrorBox(title, QString::fromStdString(ErrorBoxText(error)));
    } catch (const std::exception& error) {
        // Anything else (memory running out, say) is reported the same way
        // rather than let through Qt's event loop, which cannot carry it.
        ShowErrorBox(title, QString::fromLocal8Bit(ErrorBoxText(error)));
    }
}
