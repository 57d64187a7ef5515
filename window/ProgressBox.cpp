#include "window/ProgressBox.h"

#include "window/MessageWindows.h"
#include "window/WorkProgress.h"

#include <QApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <string>

namespace {

constexpr int DrawEvery = 50;  // milliseconds

// The box: the stage above the bar, the button below. Esc and the close
// button stop the work as the button does; the box goes only when the work
// ends or a message of the work is up.
class ProgressBox : public QDialog {
public:
    ProgressBox(const QString& title, WorkProgress& progress) : QDialog(QApplication::activeWindow()), progress_(progress)
    {
        setWindowTitle(QString::fromStdString(WorkProgress::BoxTitle(title.toStdString())));
        setWindowModality(Qt::ApplicationModal);
        auto* layout = new QVBoxLayout(this);
        stage_ = new QLabel(this);
        stage_->setObjectName(QStringLiteral("stage"));
        bar_ = new QProgressBar(this);
        bar_->setTextVisible(false);
        stop_ = new QPushButton(QString::fromUtf8(WorkProgress::StopText), this);
        stop_->setObjectName(QStringLiteral("stop"));
        // Not the default: an Enter pressed while the window worked stops
        // nothing.
        stop_->setAutoDefault(false);
        layout->addWidget(stage_);
        layout->addWidget(bar_);
        layout->addWidget(stop_, 0, Qt::AlignRight);
        connect(stop_, &QPushButton::clicked, this, [this] { reject(); });
        setMinimumWidth(fontMetrics().averageCharWidth() * 50);
        Draw();
    }

    void reject() override
    {
        progress_.Stop();
        Draw();
    }

    void Draw()
    {
        stage_->setText(QString::fromStdString(progress_.Text()));
        const int thousandths = progress_.Thousandths();
        // Busy, with no figure yet.
        bar_->setMaximum(thousandths >= 0 ? 1000 : 0);
        bar_->setValue(std::max(thousandths, 0));
        stop_->setEnabled(!progress_.Stopping());
    }

private:
    WorkProgress& progress_;
    QLabel* stage_;
    QProgressBar* bar_;
    QPushButton* stop_;
};

} // namespace

void RunShowingProgress(const QString& title, const std::function<void()>& work,
                        const std::function<void(const std::function<void()>&)>& run)
{
    WorkProgress progress;
    std::string said;
    {
        ProgressBox box(title, progress);
        QTimer drawing;
        drawing.setInterval(DrawEvery);
        bool opened = false;  // the box's loop runs, or is about to
        bool ended = false;   // the work's end told: the box never opens again
        QObject::connect(&drawing, &QTimer::timeout, &box, [&] {
            if (!progress.BoxDue()) {
                // A message of the work is up: the box goes meanwhile.
                box.done(0);
                return;
            }
            box.Draw();
            if (opened)
                return;
            opened = true;
            // Its own loop, the only one that takes input meanwhile (the
            // window's waits for the work with input held back), run once
            // this timer's call is over: a timer is not called again while
            // its call runs, and the box is drawn by it all along.
            QMetaObject::invokeMethod(&box, [&] {
                // The work's end may be told between this call's asking and
                // its running.
                if (ended)
                    return;
                QGuiApplication::setOverrideCursor(Qt::ArrowCursor);
                box.exec();
                QGuiApplication::restoreOverrideCursor();
                opened = false;
            }, Qt::QueuedConnection);
        });
        drawing.start();
        said = progress.Run(
            [&] {
                // Told to the window's thread before the work's end is:
                // the box goes first, for good.
                struct Ending {
                    ProgressBox& box;
                    QTimer& drawing;
                    bool& ended;
                    ~Ending()
                    {
                        QMetaObject::invokeMethod(&box, [shown = &box, timer = &drawing, over = &ended] {
                            *over = true;
                            timer->stop();
                            shown->done(0);
                        }, Qt::QueuedConnection);
                    }
                } ending{box, drawing, ended};
                work();
            },
            run);
    }
    if (!said.empty())
        ShowMessageWindow(title, QString::fromStdString(said));
}
