#include "window/Application.h"

#include "platform/ApplicationTitle.h"
#include "platform/Exception.h"
#include "window/MessageWindows.h"

#include <QCursor>
#include <QGuiApplication>
#include <QIcon>
#include <QPixmap>

// The application icon, compiled in. Read from the picture's own data, it
// costs no search for image format plugins at start-up.
#include "window/MAINICON.xpm"

TApplication::TApplication(int& argc, char** argv)
    : QApplication(argc, argv), title_(QString::fromStdString(ApplicationTitle(applicationFilePath().toStdString())))
{
    setWindowIcon(QIcon(QPixmap(MAINICON)));
    previousPresenter_ = SetMessagePresenter([this](const std::string& text) {
        ShowMessageWindow(title_, QString::fromStdString(text));
    });
    previousAsker_ = SetQuestionPresenter([this](const std::string& text) {
        return AskInQuestionWindow(title_, QString::fromStdString(text));
    });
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

} // namespace

void TApplication::RunHandler(const std::function<void()>& handler)
{
    const QString title = static_cast<TApplication*>(instance())->Title();
    try {
        const BusyCursor busy;
        handler();
    } catch (const Exception& error) {
        ShowErrorBox(title, QString::fromStdString(ErrorBoxText(error)));
    } catch (const std::exception& error) {
        // Anything else (memory running out, say) is reported the same way
        // rather than let through Qt's event loop, which cannot carry it.
        ShowErrorBox(title, QString::fromLocal8Bit(ErrorBoxText(error)));
    }
}
