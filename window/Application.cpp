#include "window/Application.h"

#include "platform/ApplicationTitle.h"
#include "platform/Exception.h"
#include "window/MessageWindows.h"
#include "window/ProgressBox.h"

#include <QCursor>
#include <QGuiApplication>
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QPixmap>
#include <QPointer>
#include <QWidget>
#include <QThread>
#include <QTimer>
#include <QTranslator>

#include <exception>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

// The application icon, compiled in. Read from the picture's own data, it
// costs no search for image format plugins at start-up.
#include "window/MAINICON.xpm"

TApplication::TApplication(int& argc, char** argv)
    : QApplication(argc, argv), title_(QString::fromStdString(ApplicationTitle(applicationFilePath().toStdString())))
{
    setWindowIcon(QIcon(QPixmap(MAINICON)));
    // The toolkit's own words (a field's menu, the open-file dialog) in the
    // window's language, where its translations are installed.
    auto* russian = new QTranslator(this);
    if (russian->load(QLocale(QLocale::Russian), QStringLiteral("qtbase"), QStringLiteral("_"),
                      QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        installTranslator(russian);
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

bool atWork = false;
QPointer<QWidget> closeAfterWork;
// The handlers asked for while another worked, in turn.
std::vector<std::function<void()>> putOff;

// While a handler works a close asked for waits, and is done at the end,
// however the work ends; so do the handlers asked for meanwhile, unless
// the window closes.
class AtWork {
public:
    AtWork() { atWork = true; }
    ~AtWork()
    {
        atWork = false;
        std::vector<std::function<void()>> waiting = std::exchange(putOff, {});
        if (closeAfterWork) {
            QWidget* window = closeAfterWork;
            QTimer::singleShot(0, window, [window] { window->close(); });
            closeAfterWork = nullptr;
            return;
        }
        for (std::function<void()>& handler : waiting)
            QTimer::singleShot(0, QCoreApplication::instance(),
                               [handler = std::move(handler)] { TApplication::RunHandler(handler); });
    }
    AtWork(const AtWork&) = delete;
    AtWork& operator=(const AtWork&) = delete;
};

// Runs `work` on a thread of its own while this one goes on with its event
// loop, input aside, until the work ends: the window paints and answers the
// window manager however long a call of the work takes (a flush of
// gigabytes). Where no thread can be had (a cap on threads or memory), the
// work is done here, the window waiting meanwhile, as the command line
// does it: better than not at all. The work's error is thrown here.
void RunOnAThreadOfItsOwn(const std::function<void()>& work)
{
    QEventLoop waiting;
    std::exception_ptr failure;
    std::thread worker;
    try {
        worker = std::thread([&] {
            try {
                work();
            } catch (...) {
                failure = std::current_exception();
            }
            QMetaObject::invokeMethod(&waiting, [&waiting] { waiting.quit(); }, Qt::QueuedConnection);
        });
    } catch (const std::system_error&) {
        work();
        return;
    }
    waiting.exec(QEventLoop::ExcludeUserInputEvents);
    worker.join();
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace

bool TApplication::Working()
{
    return atWork;
}

void TApplication::CloseAfterWork(QWidget* window)
{
    closeAfterWork = window;
}

void TApplication::RunHandler(std::function<void()> handler)
{
    if (atWork) {
        putOff.push_back(std::move(handler));
        return;
    }
    const QString title = static_cast<TApplication*>(instance())->Title();
    // The error box is the work's last word, as its messages are: what was
    // put off waits until it is answered.
    const AtWork working;
    try {
        const BusyCursor busy;
        RunShowingProgress(title, handler, RunOnAThreadOfItsOwn);
    } catch (const Exception& error) {
        ShowErrorBox(title, QString::fromStdString(ErrorBoxText(error)));
    } catch (const std::exception& error) {
        // Anything else (memory running out, say) is reported the same way
        // rather than let through Qt's event loop, which cannot carry it.
        ShowErrorBox(title, QString::fromLocal8Bit(ErrorBoxText(error)));
    }
}
