// The window's progress box in a real X server: shown once the work has run
// for the delay, with the stage and how far it has come; «Остановить»
// clicked (or Esc) stops the work as Ctrl-C stops the command line's. The
// work is held at a chosen system call of the file layer until the box has
// been answered, so that nothing here races a clock.

#include "index/BlockLayout.h"
#include "index/CopyBlock.h"
#include "index/CopyRange.h"
#include "index/history/JournalWriter.h"
#include "platform/FileStream.h"
#include "tests/support/HeldCall.h"
#include "tests/support/IndexFixture.h"
#include "window/Application.h"
#include "window/Unit1.h"
#include "window/WorkProgress.h"

#include <QCursor>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>

namespace {

using sysfile::SystemCall;

// What the boxes of one piece of work showed: the progress box as it was
// answered, and every message, each closed with Enter.
struct Seen {
    QString title;
    QString button;
    QString stage;
    Qt::CursorShape cursor = Qt::BlankCursor;  // the cursor over the box
    QStringList messages;
    int boxes = 0;  // times a progress box was seen up
    int overTheBox = 0;  // messages that the box stayed up under
};

// The progress box, when it is up.
QWidget* ProgressBoxUp()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->isVisible() &&
            widget->findChild<QPushButton*>(QStringLiteral("stop"), Qt::FindDirectChildrenOnly))
            return widget;
    }
    return nullptr;
}

enum class Answer { Click, Escape, Enter, Wait };

// Watches from the event loop; answers the progress box with `answer` once
// `ready` says so (the work held where the test wants it), then calls
// `answered`.
class Watcher {
public:
    Watcher(Answer answer, std::function<bool()> ready, std::function<void()> answered)
        : answer_(answer), ready_(std::move(ready)), answered_(std::move(answered))
    {
        QObject::connect(&timer_, &QTimer::timeout, [this] { Poll(); });
        timer_.start(20);
    }

    Seen seen;
    std::atomic<int> closed{0};  // messages closed, read on the work's thread

private:
    void Poll()
    {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible())
            return;
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            // The progress box goes while the work's message is up; a
            // generous bound keeps a box that stays from hanging the test.
            if (ProgressBoxUp() && ++pollsUnder_ < 250)
                return;
            if (ProgressBoxUp())
                ++seen.overTheBox;
            pollsUnder_ = 0;
            seen.messages.append(box->text().remove(QChar(0x200B)));
            QTest::keyClick(box, Qt::Key_Return);
            ++closed;
            return;
        }
        auto* stop = modal->findChild<QPushButton*>(QStringLiteral("stop"));
        if (!stop)
            return;
        if (!counted_) {
            ++seen.boxes;
            counted_ = true;
        }
        if (answeredOnce_ || !ready_())
            return;
        answeredOnce_ = true;
        seen.title = modal->windowTitle();
        seen.button = stop->text();
        seen.stage = modal->findChild<QLabel*>(QStringLiteral("stage"))->text();
        seen.cursor = QGuiApplication::overrideCursor() ? QGuiApplication::overrideCursor()->shape() : Qt::ArrowCursor;
        if (answer_ == Answer::Click)
            QTest::mouseClick(stop, Qt::LeftButton);
        else if (answer_ == Answer::Escape)
            QTest::keyClick(modal, Qt::Key_Escape);
        else if (answer_ == Answer::Enter)
            QTest::keyClick(modal, Qt::Key_Return);
        answered_();
    }

    Answer answer_;
    std::function<bool()> ready_;
    std::function<void()> answered_;
    bool counted_ = false;
    bool answeredOnce_ = false;
    int pollsUnder_ = 0;
    QTimer timer_;
};

} // namespace

class ProgressBoxTest : public QObject {
    Q_OBJECT

private:
    std::optional<WorkingFolder> folder;
    std::optional<TForm1> form;

    QString Title() const { return static_cast<TApplication*>(qApp)->Title(); }

private slots:
    void init()
    {
        WorkProgress::SetDelay(std::chrono::milliseconds(0));
        folder.emplace();
        form.emplace();
        Form1 = &*form;
        form->show();
        QVERIFY(QTest::qWaitForWindowActive(&*form));
    }

    void cleanup()
    {
        Form1 = nullptr;
        form.reset();
        folder.reset();
        WorkProgress::SetDelay(std::chrono::seconds(1));
    }

    void theBoxTellsTheStageAndHowFar_data()
    {
        QTest::addColumn<QByteArray>("stage");
        QTest::addColumn<int>("number");
        QTest::addColumn<int>("of");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("bar");  // its value of its maximum; none: busy
        QTest::newRow("checking") << QByteArray("checking") << 1 << 2 << "Проверка (1/2): 300 из 1000 блоков" << 300;
        QTest::newRow("copying") << QByteArray("copying") << 2 << 2 << "Копирование (2/2): 300 из 1000 блоков" << 300;
        QTest::newRow("undoing") << QByteArray("undoing") << 1 << 1 << "Отмена изменения (1/1): 300 из 1000 блоков"
                                 << 300;
        QTest::newRow("no figure yet") << QByteArray() << 0 << 0 << "Идёт работа…" << -1;
    }

    // The work tells a first figure, waits for the box, then tells the
    // row's and waits until the box has drawn it.
    void theBoxTellsTheStageAndHowFar()
    {
        QFETCH(QByteArray, stage);
        QFETCH(int, number);
        QFETCH(int, of);
        QFETCH(QString, shown);
        QFETCH(int, bar);
        std::mutex lock;
        std::condition_variable drawn;
        bool seenDrawn = false;
        bool boxUp = false;
        QString last;
        int lastBar = -2;
        QTimer look;
        connect(&look, &QTimer::timeout, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            auto* label = modal ? modal->findChild<QLabel*>(QStringLiteral("stage")) : nullptr;
            if (!label || !modal->isVisible())
                return;
            last = label->text();
            const auto* progress = modal->findChild<QProgressBar*>();
            lastBar = progress->maximum() == 0 ? -1 : progress->value() * 1000 / progress->maximum();
            {
                const std::lock_guard held(lock);
                boxUp = true;
                drawn.notify_one();
            }
            if (last != shown)
                return;
            const std::lock_guard held(lock);
            seenDrawn = true;
            drawn.notify_one();
        });
        look.start(20);
        TApplication::RunHandler([&] {
            std::unique_lock held(lock);
            if (!stage.isEmpty()) {
                held.unlock();
                ShowProgress({"checking", 1, 1}, 1, 1000);
                held.lock();
                drawn.wait_for(held, std::chrono::minutes(1), [&] { return boxUp; });
                held.unlock();
                ShowProgress({stage.constData(), number, of}, 300, 1000);
                held.lock();
            }
            drawn.wait_for(held, std::chrono::minutes(1), [&] { return seenDrawn; });
        });
        QCOMPARE(last, shown);
        QCOMPARE(lastBar, bar);
        QVERIFY(!QApplication::activeModalWidget());
    }

    void aStopPutsTheChangeBackOrLetsItEndAsMade_data()
    {
        QTest::addColumn<QString>("work");
        QTest::addColumn<int>("heldAt");  // 0: the first read of Anim.idx, 1: its first write, 2: the commit
        QTest::addColumn<int>("answer");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<bool>("made");
        const QString nothing = QStringLiteral("Остановлено. Ничего не изменено.");
        QTest::newRow("range, checking, clicked") << "range" << 0 << int(Answer::Click) << QStringList{nothing} << false;
        QTest::newRow("range, writing, clicked") << "range" << 1 << int(Answer::Click) << QStringList{nothing} << false;
        QTest::newRow("range, writing, Esc") << "range" << 1 << int(Answer::Escape) << QStringList{nothing} << false;
        QTest::newRow("range, at the commit") << "range" << 2 << int(Answer::Click) << QStringList{"Усё!"} << true;
        QTest::newRow("range, not stopped") << "range" << 1 << int(Answer::Wait) << QStringList{"Усё!"} << true;
        QTest::newRow("range, Enter stops nothing") << "range" << 1 << int(Answer::Enter) << QStringList{"Усё!"} << true;
        QTest::newRow("undo, checking") << "undo" << 0 << int(Answer::Click) << QStringList{nothing} << false;
        QTest::newRow("undo, writing: the undo ends as made")
            << "undo" << 1 << int(Answer::Click) << QStringList{"Усё!"} << true;
        QTest::newRow("a killed copy recovered, then stopped")
            << "recovery" << 1 << int(Answer::Click)
            << QStringList{"Прерванное копирование в блок 203 отменено: блок возвращён как был. "
                           "Копирование можно просто повторить.",
                           "Остановлено. Прерванное копирование отменено, больше ничего не изменено."}
            << false;
    }

    // Before the commit the file is byte for byte as it was and the box's
    // message says nothing was changed; at the commit, or once an undo has
    // begun to write, the work ends as made and says so as usual.
    void aStopPutsTheChangeBackOrLetsItEndAsMade()
    {
        QFETCH(QString, work);
        QFETCH(int, heldAt);
        QFETCH(int, answer);
        QFETCH(QStringList, messages);
        QFETCH(bool, made);
        Bytes before = SixtyBlocks();
        Bytes after = before;
        for (int i = 0; i < 30; ++i)
            after = WithBlockCopied(after, 200 + i, 230 + i);
        std::vector<std::string> historyBefore;
        std::vector<std::string> historyAfter{"window 200 230 --count 30"};
        WriteFile("Anim.idx", before);
        if (work == QStringLiteral("undo")) {
            const MessageRecorder quiet;
            CopyRange("200", "230", 30);
            std::swap(before, after);
            historyBefore = historyAfter;
            historyAfter.clear();
        } else if (work == QStringLiteral("recovery")) {
            // A copy onto 203 cut off once it had begun to write.
            before = EmptyIndex(5);
            SetFirstField(before, 201, 3, 17);
            WriteFile("Anim.idx", before);
            {
                TFileStream file("Anim.idx");
                JournalWriter journal(file, {{BlockOffset(203), BlockSize, BlockOffset(201)}}, "window");
                journal.Append(before.data() + BlockOffset(203), 1);
                journal.Commit({BlockDigest(before.data() + BlockOffset(201))});
            }
            Bytes torn = before;
            std::copy(torn.begin() + BlockOffset(201), torn.begin() + BlockOffset(201) + 100,
                      torn.begin() + BlockOffset(203));
            WriteFile("Anim.idx", torn);
        }
        bool fileSynced = false;  // on the work's thread
        // An undo is held only once its question is answered.
        const int questions = work == QStringLiteral("undo") ? 1 : 0;
        std::optional<Watcher> watcher;
        HeldCall held([&](SystemCall call, const sysfile::CallDetails& details) {
            const bool index = EndsWith(details.file, "Anim.idx") && watcher->closed >= questions;
            if (index && call == SystemCall::Sync)
                fileSynced = true;
            switch (heldAt) {
            case 0:
                return index && call == SystemCall::Read;
            case 1:
                return index && (call == SystemCall::Write || call == SystemCall::Copy);
            default:
                return fileSynced && EndsWith(details.file, "Anim.idx-history") && call == SystemCall::Write;
            }
        });
        watcher.emplace(static_cast<Answer>(answer), [&] { return held.Reached(); }, [&] { held.Release(); });
        if (work == QStringLiteral("range")) {
            TApplication::RunHandler([] { CopyRange("200", "230", 30); });
        } else if (work == QStringLiteral("undo")) {
            form->UndoItemClick();
        } else {
            form->SEdit->setText(QStringLiteral("201"));
            form->DEdit->setText(QStringLiteral("203"));
            QTest::keyClick(form->Button2, Qt::Key_Return);
        }
        QVERIFY(!QApplication::activeModalWidget());
        // An undo's question first, answered «Да».
        QCOMPARE(watcher->seen.messages.mid(questions), messages);
        QVERIFY(watcher->seen.boxes > 0);
        QCOMPARE(watcher->seen.overTheBox, 0);
        // The arrow over the box, the busy cursor over the window.
        QCOMPARE(watcher->seen.cursor, Qt::ArrowCursor);
        QCOMPARE(watcher->seen.title, Title() + QStringLiteral(" — ход работы"));
        QCOMPARE(watcher->seen.button, QStringLiteral("Остановить"));
        if (work == QStringLiteral("recovery")) {
            QVERIFY(ReadFile("Anim.idx") == before);
            QCOMPARE(HistoryOf("Anim.idx"), std::vector<std::string>{});
            return;
        }
        QVERIFY(ReadFile("Anim.idx") == (made ? after : before));
        QCOMPARE(HistoryOf("Anim.idx"), made ? historyAfter : historyBefore);
    }

    void aQuickCopyShowsNoBox_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("shown");
        QTest::newRow("made") << "201" << "203" << "Усё!";
        QTest::newRow("source empty") << "202" << "203" << "Исходный блок пуст!";
        QTest::newRow("new block in use") << "203" << "201" << "Новый блок используется!";
    }

    // With a delay no quick copy reaches, only the single copy's own
    // message comes.
    void aQuickCopyShowsNoBox()
    {
        QFETCH(QString, source);
        QFETCH(QString, target);
        QFETCH(QString, shown);
        WorkProgress::SetDelay(std::chrono::minutes(1));
        Bytes file = EmptyIndex(5);
        SetFirstField(file, 201, 3, 17);
        if (source == QStringLiteral("203"))
            SetFirstField(file, 203, 0, 9);
        WriteFile("Anim.idx", file);
        form->SEdit->setText(source);
        form->DEdit->setText(target);
        Watcher watcher(Answer::Wait, [] { return false; }, [] {});
        QTest::keyClick(form->Button2, Qt::Key_Return);
        QVERIFY(!QApplication::activeModalWidget());
        QCOMPARE(watcher.seen.messages, QStringList{shown});
        QCOMPARE(watcher.seen.boxes, 0);
    }
};

int main(int argc, char* argv[])
{
    TApplication application(argc, argv);
    ProgressBoxTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "ProgressBoxTest.moc"
