#include "index/BlockLayout.h"
#include "index/CopyRange.h"
#include "index/Messages.h"
#include "index/UndoChange.h"
#include "index/history/JournalWriter.h"
#include "platform/Exception.h"
#include "platform/FileStream.h"
#include "tests/support/IndexFixture.h"
#include "window/Application.h"
#include "window/FreeNumbers.h"
#include "window/OfferPlan.h"
#include "window/RangeCopy.h"
#include "window/StartFolder.h"
#include "window/Unit1.h"
#include "window/UndoLastCopy.h"

#include <QAccessible>
#include <QContextMenuEvent>
#include <QCursor>
#include <QFileDialog>
#include <QInputDialog>
#include <QMimeData>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QThread>
#include <QTimer>
#include <QtTest>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

#include <dlfcn.h>
#include <pthread.h>

namespace {

// What one message box looked like while it was open. Everything is copied out as values, because
// the box may be gone as soon as the key that closes it has been handled, while the tests compare
// only afterwards.
struct SeenMessage {
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    int buttons = 0;
    bool okIsDefault = false;
    bool okIsEscape = false;
    QPoint centreOffset;  // from the centre of the screen
    QAccessible::Role role = QAccessible::NoRole;
    bool fitsScreen = false;
};

// Waits from the event loop for modal messages, reads what each shows and
// closes it with `closeKey`, as a user would.
class ModalWatcher {
public:
    // The key decides the answer as well as closing the box: Return presses the default button and
    // Esc the escape button, so on a yes-or-no question they mean yes and no.
    explicit ModalWatcher(Qt::Key closeKey) : closeKey_(closeKey)
    {
        // A timer is needed because the code that raises a box does not return until the box is
        // closed. The box's nested event loop still serves timers, so Poll runs while the test
        // itself is stuck in its key press. The timer is a member, so polling ends with the
        // watcher.
        QObject::connect(&timer_, &QTimer::timeout, [this] { Poll(); });
        timer_.start(20);
    }

    std::optional<SeenMessage> seen;  // the first
    QStringList texts;                // of every one, in turn
    // Gets one entry for each message, in step with texts, but only while watchFile is set;
    // otherwise it stays empty.
    QList<bool> fileFree;             // whether another could take the file meanwhile
    bool watchFile = false;           // to tell fileFree

private:
    // Handles at most one box per tick. A second message that follows the first is met by a later
    // tick, so a chain of messages is answered one after the other with the same key.
    void Poll()
    {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // Anything modal that is not a message box is left alone, which lets ChooseMenuItem's own
        // timer deal with the file and count dialogs. A box not yet visible is left for the next
        // tick, as its geometry would not be final.
        if (!box || !box->isVisible())
            return;
        SeenMessage message;
        message.title = box->windowTitle();
        // Less the invisible break opportunities in long runs.
        message.text = box->text().remove(QChar(0x200B));
        message.icon = box->icon();
        message.buttons = static_cast<int>(box->buttons().size());
        // Null when the box has no OK button, as a yes-or-no question may not; the two flags below
        // then stay false instead of matching a missing default button.
        QAbstractButton* ok = box->button(QMessageBox::Ok);
        message.okIsDefault = ok && box->defaultButton() == ok;
        message.okIsEscape = ok && box->escapeButton() == ok;
        message.centreOffset = box->geometry().center() - box->screen()->availableGeometry().center();
        message.role = QAccessible::queryAccessibleInterface(box)->role();
        message.fitsScreen = box->screen()->availableGeometry().contains(box->geometry());
        // Only the first message is kept in full. Tests that expect several compare texts, which
        // grows with every one.
        if (!seen)
            seen = message;
        texts.append(message.text);
        // Asked before the key is sent, while the message is still waiting for the user: the point
        // is whether the program holds the file during that wait, not after it.
        if (watchFile)
            fileFree.append(OtherProcessCanLock("Anim.idx"));
        // Must come last, since everything above reads a box that is still open.
        QTest::keyClick(box, closeKey_);
    }

    Qt::Key closeKey_;
    QTimer timer_;
};

// Blocks 200 to 204 of which 201 alone is in use.
Bytes FixtureIndex()
{
    // Gives the tests a block for each case: 201 is a source that can be copied, 202 a source
    // refused as empty, 203 an empty target, and the numbers outside 200 to 204 are refused as
    // outside the file.
    Bytes file = EmptyIndex(5);
    SetFirstField(file, 201, 3, 17);
    return file;
}

// A copy of 201 onto 203 stopped part way: its journal holds the block's
// old bytes, the block its first sector of the new ones.
void LeaveACopyOnto203CutShort()
{
    {
        TFileStream file("Anim.idx");
        JournalWriter journal(file, {{BlockOffset(203), BlockSize, BlockOffset(201)}}, "window");
        journal.Append(FixtureIndex().data() + BlockOffset(203), 1);
        journal.Commit({BlockDigest(FixtureIndex().data() + BlockOffset(201))});
    }
    Bytes torn = FixtureIndex();
    const std::int64_t sector = (BlockOffset(203) / 512 + 1) * 512;
    std::copy(torn.begin() + BlockOffset(201), torn.begin() + BlockOffset(201) + (sector - BlockOffset(203)),
              torn.begin() + BlockOffset(203));
    WriteFile("Anim.idx", torn);
}

const QString UndoneNoticeFor203 = QStringLiteral(
    "Прерванное копирование в блок 203 отменено: блок возвращён как был. Копирование можно просто повторить.");

// Whether the calling code runs as the window's work: off the window's
// thread, under the busy cursor.
bool AsWork(std::thread::id windowThread)
{
    const QCursor* cursor = QGuiApplication::overrideCursor();
    return std::this_thread::get_id() != windowThread && cursor && cursor->shape() == Qt::WaitCursor;
}

// While true, no thread can be made, as where a cap on threads or memory is
// met: pthread_create, which std::thread calls, says so.
std::atomic<bool> threadsRefused = false;

} // namespace

extern "C" int pthread_create(pthread_t* thread, const pthread_attr_t* attributes, void* (*start)(void*),
                              void* argument) noexcept
{
    if (threadsRefused)
        return EAGAIN;
    using Create = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
    static const auto create = reinterpret_cast<Create>(dlsym(RTLD_NEXT, "pthread_create"));
    return create(thread, attributes, start, argument);
}

class Unit1Test : public QObject {
    Q_OBJECT

private:
    // The cast holds because main builds a TApplication, and that object is what qApp points to.
    QString Title() const { return static_cast<TApplication*>(qApp)->Title(); }

    // Presses `key` on the focused control and returns the message it brought up.
    std::optional<SeenMessage> Press(QWidget* target, Qt::Key key, Qt::Key closeKey = Qt::Key_Return)
    {
        // Has to exist before the key is pressed: the press does not return while a message is
        // open, and without a running watcher nobody would close it.
        ModalWatcher watcher(closeKey);
        QTest::keyClick(target, key);
        // The command runs inside the key press; by the time it returns the
        // message has been shown and closed.
        if (!QTest::qWaitFor([] { return QApplication::activeModalWidget() == nullptr; }, 5000))
            return std::nullopt;
        // Empty when the key brought up no message at all, and the timeout above gives the same
        // result, so callers check it before reading the message.
        return watcher.seen;
    }

    // Presses `key` on the focused control and returns the texts of every
    // message it brought up.
    QStringList PressForAll(QWidget* target, Qt::Key key, QList<bool>* fileFree = nullptr)
    {
        ModalWatcher watcher(Qt::Key_Return);
        watcher.watchFile = fileFree != nullptr;
        QTest::keyClick(target, key);
        // Five seconds without the box closing yields a text that no test expects, so the caller's
        // comparison fails with the reason in its output instead of hanging.
        if (!QTest::qWaitFor([] { return QApplication::activeModalWidget() == nullptr; }, 5000))
            return {QStringLiteral("a message was left open")};
        if (fileFree)
            *fileFree = watcher.fileFree;
        return watcher.texts;
    }

    // What the window's menu held, and the messages its item brought up.
    struct MenuSeen {
        // Texts in menu order without the separators. It also serves as the sign that the menu has
        // been read, so it must stay empty until then.
        QStringList items;
        QStringList disabled;  // the items greyed
        QStringList messages;
        // The dialog that asks for a count adds its title and question as one entry with a line
        // break between them, and then "not taken" if it is still open after its number was
        // entered.
        QStringList dialogs;  // the open-file dialogs' titles
    };

    // Asks the control `on` for its menu, as the Menu key does, chooses the
    // item `item` with the arrow keys, types `file` into the open-file
    // dialog when one comes up, and answers the question and closes every
    // message after it with `answer`. (The keys themselves, which the
    // platform makes such a request, and a right click are pressed in the
    // real window: tests/window/undo-menu.sh, tests/window/plan-menu.sh.)
    MenuSeen ChooseMenuItem(QWidget* on, const QString& item, Qt::Key answer, const QString& file = {})
    {
        on->setFocus();
        MenuSeen seen;
        QTimer menuWatcher;
        // The timer meets the same dialog again on later ticks, so these two remember which one
        // has already been typed into. They are only compared, never followed, and so may outlive
        // the dialog.
        const QFileDialog* typedInto = nullptr;
        const QInputDialog* askedOnce = nullptr;
        // One callback serves each stage, because the menu and the dialogs run nested loops while
        // the event sent below is still being handled. Each tick looks at what is on top now: a
        // count dialog, a file dialog or the menu. Message boxes fall through all three and are
        // answered by the ModalWatcher.
        QObject::connect(&menuWatcher, &QTimer::timeout, [&] {
            if (auto* dialog = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
                dialog && dialog->isVisible()) {
                // How many: `file` typed over the number shown, then Enter;
                // a dialog that takes no such count is closed with Esc.
                auto* number = dialog->findChild<QSpinBox*>();
                // Neither the number field nor the file name field further down is typed into
                // before it is visible; the next tick tries again.
                if (!number || !number->isVisible())
                    return;
                // Seeing the same dialog a second time means Enter did not close it, so its count
                // was refused. With "0", the first tick types and presses Enter, and the next one
                // notes "not taken" and leaves with Esc.
                if (dialog == askedOnce) {
                    seen.dialogs.append(QStringLiteral("not taken"));
                    QTest::keyClick(number, Qt::Key_Escape);
                    return;
                }
                askedOnce = dialog;
                seen.dialogs.append(dialog->windowTitle() + QStringLiteral("\n") + dialog->labelText());
                // The field already shows a number. Selecting it makes the typed digits replace
                // it; otherwise "2" would be joined to what is there.
                number->selectAll();
                QTest::keyClicks(number, file);
                // An empty `file` stands for a user who changes his mind: the dialog is left with
                // Esc.
                QTest::keyClick(number, file.isEmpty() ? Qt::Key_Escape : Qt::Key_Return);
                return;
            }
            if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
                dialog && dialog->isVisible()) {
                // Typed into its name field once; Enter again while the
                // name's completions, shown as it was typed, took the first.
                auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
                if (!name || !name->isVisible())
                    return;
                // The name is typed once only, since typing it on each tick would append it to
                // itself. The key after it is sent on every tick until the dialog closes.
                if (dialog != typedInto) {
                    typedInto = dialog;
                    seen.dialogs.append(dialog->windowTitle());
                    QTest::keyClicks(name, file);
                }
                QTest::keyClick(name, file.isEmpty() ? Qt::Key_Escape : Qt::Key_Return);
                return;
            }
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            // A menu whose items were already noted is not handled again, so the list is not
            // doubled while the menu is closing.
            if (!menu || !menu->isVisible() || !seen.items.isEmpty())
                return;
            for (const QAction* action : menu->actions()) {
                if (action->isSeparator())
                    continue;
                seen.items.append(action->text());
                if (!action->isEnabled())
                    seen.disabled.append(action->text());
            }
            // A greyed item cannot be chosen: the menu is closed.
            if (seen.disabled.contains(item)) {
                // Choosing nothing is then the expected outcome: the caller finds the item in
                // `disabled` and no messages.
                QTest::keyClick(menu, Qt::Key_Escape);
                return;
            }
            // Nothing is active when the menu opens, so the first Down lands on the first item
            // that can be chosen. With four items and the last one wanted, four presses reach it.
            // The count of items bounds the loop, so a text that is not in the menu cannot keep it
            // running.
            for (int i = 0; i < seen.items.size() && (!menu->activeAction() || menu->activeAction()->text() != item); ++i)
                QTest::keyClick(menu, Qt::Key_Down);
            QTest::keyClick(menu, Qt::Key_Return);
        });
        // Both timers must be running before the event is sent, because handling it may not return
        // until the menu is closed.
        menuWatcher.start(20);
        ModalWatcher watcher(answer);
        // The Keyboard reason marks this as a request from the Menu key, and the centre of the
        // control is given in its own and in screen coordinates, as the event requires.
        QContextMenuEvent request(QContextMenuEvent::Keyboard, on->rect().center(), on->mapToGlobal(on->rect().center()));
        QApplication::sendEvent(on, &request);
        // All three conditions are needed. Just after the event no popup or dialog may be open
        // yet, which would look like the end; noted items prove that the menu did come up.
        if (!QTest::qWaitFor([&] { return !seen.items.isEmpty() && !QApplication::activePopupWidget() &&
                                          !QApplication::activeModalWidget(); }, 5000))
            seen.messages.append(QStringLiteral("the menu or a message was left open"));
        // Leaves time for a message that follows after a moment with nothing open. The watcher
        // polls every 20 ms, so it gets several more looks before its texts are collected.
        QTest::qWait(100);
        seen.messages += watcher.texts;
        return seen;
    }

    MenuSeen ChooseLastMenuItem(QWidget* on, Qt::Key answer)
    {
        // Finds the undo item by its text, not by its place, so it also works in a field's menu,
        // where the field's own items come first. No file is passed, as undo opens no dialog that
        // needs one.
        return ChooseMenuItem(on, QString::fromUtf8(UndoMenuText), answer);
    }

    // Both are optional so that init can build them anew for each row. The folder is declared
    // first and so outlives the form even if cleanup never ran.
    std::optional<WorkingFolder> folder;
    std::optional<TForm1> form;

private slots:
    void init()
    {
        // The folder comes first, so that the relative name below lands in it; the file comes
        // before the form, so that the window finds an index from its start.
        folder.emplace();
        WriteFile("Anim.idx", FixtureIndex());
        form.emplace();
        // Form1 points into the optional, so it is valid only until form is reset.
        Form1 = &*form;
        form->show();
        // Key presses and the focus checks rely on an active window: without one,
        // QApplication::focusWidget() can be null.
        QVERIFY(QTest::qWaitForWindowActive(&*form));
    }

    void cleanup()
    {
        // Cleared before the form is destroyed, so that nothing run during its destruction can
        // follow a dangling pointer. The folder goes last, when the window no longer needs it.
        Form1 = nullptr;
        form.reset();
        folder.reset();
    }

    void windowIsPlacedSizedAndFixed()
    {
        QCOMPARE(form->windowTitle(), QStringLiteral("Brennvik"));
        QCOMPARE(form->pos(), QPoint(243, 192));
        QCOMPARE(form->size(), QSize(183, 103));
        // Equal minimum and maximum sizes are what stop the user from resizing the window; the
        // missing maximize button alone would still leave its borders to drag.
        QCOMPARE(form->minimumSize(), form->maximumSize());
        const Qt::WindowFlags flags = form->windowFlags();
        QVERIFY(flags.testFlag(Qt::WindowSystemMenuHint));
        QVERIFY(flags.testFlag(Qt::WindowMinimizeButtonHint));
        QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
        QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
        QCOMPARE(form->backgroundRole(), QPalette::Button);
        QVERIFY(!form->windowIcon().isNull());
    }

    void controlsStandWhereDrawnAndTheirTextsFit_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("geometry");
        QTest::addColumn<QString>("text");
        QTest::newRow("Label1") << "Label1" << QRect(8, 10, 89, 13) << "Исходный номер:";
        QTest::newRow("Label2") << "Label2" << QRect(8, 40, 72, 13) << "Новый номер:";
        QTest::newRow("SEdit") << "SEdit" << QRect(104, 8, 73, 21) << "0";
        QTest::newRow("DEdit") << "DEdit" << QRect(104, 40, 73, 21) << "0";
        QTest::newRow("Button2") << "Button2" << QRect(16, 64, 153, 33) << "Жги!";
    }

    void controlsStandWhereDrawnAndTheirTextsFit()
    {
        QFETCH(QString, name);
        QFETCH(QRect, geometry);
        QFETCH(QString, text);
        // Looks the control up by object name, so the name in the row must be the one the form
        // gives it, and a missing control fails the next check instead of crashing.
        auto* control = form->findChild<QWidget*>(name);
        QVERIFY(control);
        QCOMPARE(control->geometry(), geometry);
        QString shown;
        if (auto* label = qobject_cast<QLabel*>(control))
            shown = label->text();
        else if (auto* edit = qobject_cast<QLineEdit*>(control))
            shown = edit->text();
        else if (auto* button = qobject_cast<QPushButton*>(control))
            shown = button->text();
        QCOMPARE(shown, text);
        const QFontMetrics metrics(control->font());
        // Measured with the control's own font, so a font that comes out wider on some system is
        // caught here even though the geometry still matches. Height is allowed two pixels more
        // than the control, as a font's height includes room that these letters do not fill.
        QVERIFY2(metrics.horizontalAdvance(text) <= geometry.width(), "the text is clipped");
        QVERIFY2(metrics.height() <= geometry.height() + 2, "the text is too tall for its control");
    }

    void labelsNameTheirFields()
    {
        QCOMPARE(form->Label1->buddy(), form->SEdit);
        QCOMPARE(form->Label2->buddy(), form->DEdit);
    }

    void screenReadersHearEveryControl()
    {
        // The fields have no text that names them, so they are expected to take the name of the
        // label that is their buddy: SEdit answers with Label1's text and DEdit with Label2's.
        const struct {
            QWidget* control;
            QAccessible::Role role;
            QString name;
        } rows[] = {
            {form->Label1, QAccessible::StaticText, QStringLiteral("Исходный номер:")},
            {form->Label2, QAccessible::StaticText, QStringLiteral("Новый номер:")},
            {form->SEdit, QAccessible::EditableText, QStringLiteral("Исходный номер:")},
            {form->DEdit, QAccessible::EditableText, QStringLiteral("Новый номер:")},
            {form->Button2, QAccessible::Button, QStringLiteral("Жги!")},
        };
        for (const auto& row : rows) {
            QAccessibleInterface* face = QAccessible::queryAccessibleInterface(row.control);
            QVERIFY(face);
            QCOMPARE(face->role(), row.role);
            QCOMPARE(face->text(QAccessible::Name), row.name);
        }
    }

    void focusStartsOnTheButtonAndTabCycles()
    {
        QCOMPARE(QApplication::focusWidget(), form->Button2);
        // Starts from the button, so the first Tab must wrap round to the first field and the
        // third must come back to the button.
        QWidget* const expected[] = {form->SEdit, form->DEdit, form->Button2};
        for (QWidget* next : expected) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), next);
        }
    }

    void fieldsTakeAnyTextOfAnyLength()
    {
        // QLineEdit cuts text at 32767 characters unless told otherwise, so a hundred thousand
        // shows that the form has raised that limit.
        const QString longText(100000, QLatin1Char('7'));
        // Typed after the initial "0", which is why the result begins with it. A validator for
        // digits would have dropped these characters.
        QTest::keyClicks(form->SEdit, QStringLiteral("x$ -"));
        QCOMPARE(form->SEdit->text(), QStringLiteral("0x$ -"));
        form->DEdit->setText(longText);
        QCOMPARE(form->DEdit->text(), longText);
    }

    void keysOnTheButtonRunTheCommand_data()
    {
        QTest::addColumn<int>("key");
        QTest::newRow("Return") << int(Qt::Key_Return);
        QTest::newRow("Enter") << int(Qt::Key_Enter);
        QTest::newRow("Space") << int(Qt::Key_Space);
    }

    void keysOnTheButtonRunTheCommand()
    {
        QFETCH(int, key);
        // The initial zeros lie outside the file: refused, nothing written.
        auto seen = Press(form->Button2, Qt::Key(key));
        QVERIFY(seen);
        QCOMPARE(seen->text, QStringLiteral("Исходный номер вне файла! Допустимы номера от 200 до 204."));
        QCOMPARE(ReadFile("Anim.idx"), FixtureIndex());

        form->SEdit->setText(QStringLiteral("201"));
        // The dollar sign marks a hexadecimal number: CB is 12 * 16 + 11 = 203, so this is a copy
        // from 201 to 203.
        form->DEdit->setText(QStringLiteral("$CB"));
        seen = Press(form->Button2, Qt::Key(key));
        QVERIFY(seen);
        QCOMPARE(seen->text, QStringLiteral("Усё!"));
        const Bytes file = ReadFile("Anim.idx");
        QVERIFY(BlockBytes(file, 203) == BlockBytes(FixtureIndex(), 201));
        QCOMPARE(form->SEdit->text(), QStringLiteral("201"));
        // The field must keep what the user typed; writing back the parsed 203 would fail here.
        QCOMPARE(form->DEdit->text(), QStringLiteral("$CB"));
    }

    void anInterruptedCopyIsUndoneAtTheNextCopyAndSaidSo()
    {
        LeaveACopyOnto203CutShort();
        form->SEdit->setText(QStringLiteral("201"));
        form->DEdit->setText(QStringLiteral("203"));
        // The busy cursor while the file is written back, and the file let
        // go while each message waits for the user.
        QList<Qt::CursorShape> cursorsAtWrites;
        QList<bool> fileFree;
        {
            FaultHookScope hook([&](sysfile::SystemCall call) {
                if (call == sysfile::SystemCall::Write)
                    cursorsAtWrites.append(QGuiApplication::overrideCursor() ? QGuiApplication::overrideCursor()->shape()
                                                                             : Qt::ArrowCursor);
                return sysfile::InjectedFault{};
            });
            QCOMPARE(PressForAll(form->Button2, Qt::Key_Return, &fileFree),
                     QStringList({UndoneNoticeFor203, QStringLiteral("Усё!")}));
        }
        QCOMPARE(fileFree, QList<bool>({true, true}));
        QVERIFY(!cursorsAtWrites.isEmpty());
        QCOMPARE(cursorsAtWrites, QList<Qt::CursorShape>(cursorsAtWrites.size(), Qt::WaitCursor));
        QVERIFY(QGuiApplication::overrideCursor() == nullptr);
        QVERIFY(ReadFile("Anim.idx") == WithBlockCopied(FixtureIndex(), 201, 203));
        QCOMPARE(HistoryOf("Anim.idx"), std::vector<std::string>{"window 201 203"});
    }

    // Opening the menu asks the history whether there is a change to take
    // back, which undoes a copy cut short first: work, done as work (off
    // the window's thread, under the busy cursor) and said; then the menu
    // comes, its undo greyed.
    void openingTheMenuUndoesACopyCutShortAsWork()
    {
        LeaveACopyOnto203CutShort();
        const std::thread::id windowThread = std::this_thread::get_id();
        QList<bool> writesAsWork;
        MenuSeen seen;
        {
            FaultHookScope hook([&](sysfile::SystemCall call) {
                if (call == sysfile::SystemCall::Write)
                    writesAsWork.append(AsWork(windowThread));
                return sysfile::InjectedFault{};
            });
            seen = ChooseLastMenuItem(form->Button2, Qt::Key_Return);
        }
        QVERIFY(!writesAsWork.isEmpty());
        QCOMPARE(writesAsWork, QList<bool>(writesAsWork.size(), true));
        QCOMPARE(seen.messages, QStringList{UndoneNoticeFor203});
        QVERIFY(seen.disabled.contains(QString::fromUtf8(UndoMenuText)));
        QVERIFY(QGuiApplication::overrideCursor() == nullptr);
        QVERIFY(ReadFile("Anim.idx") == FixtureIndex());
    }

    void aDroppedPlanWaitsForTheWorkAtWork_data()
    {
        QTest::addColumn<bool>("closed");
        QTest::addColumn<QString>("source");
        QTest::newRow("then offered") << false << QStringLiteral("201");
        QTest::newRow("not offered once the window is closed during the work") << true << QStringLiteral("201");
        QTest::newRow("offered once the failed click's error box is answered") << false << QStringLiteral("abc");
    }

    // A plan dropped just before a click: the drop's offer, queued, waits
    // until the click's work has ended, however long it takes, rather than
    // start beside it; a drag over the window meanwhile is refused. A close
    // asked for meanwhile wins: the window closes, and nothing is offered.
    // A click whose work fails has its error box answered first. The
    // click's work waits until the window has handled what was posted after
    // the offer (a minute bounds a hang).
    void aDroppedPlanWaitsForTheWorkAtWork()
    {
        QFETCH(bool, closed);
        QFETCH(QString, source);
        const bool fails = source != QStringLiteral("201");
        WriteFile("plan.txt", Bytes{'2', '0', '1', ' ', '2', '0', '3', '\n'});
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(QDir::current().absoluteFilePath(QStringLiteral("plan.txt")))});
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&*form, &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&*form, &drop);
        QVERIFY(drop.isAccepted());
        // Another drag comes over the window before the work...
        QDragEnterEvent again(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&*form, &again);
        QVERIFY(again.isAccepted());

        std::mutex lock;
        std::condition_variable handled;
        bool released = false;
        bool moveTaken = true;
        // ... and moves over it during the work.
        QMetaObject::invokeMethod(
            &*form,
            [&] {
                QDragMoveEvent move(QPoint(6, 6), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
                move.setAccepted(true);
                QApplication::sendEvent(&*form, &move);
                moveTaken = move.isAccepted();
                if (closed)
                    form->close();
                const std::lock_guard held(lock);
                released = true;
                handled.notify_one();
            },
            Qt::QueuedConnection);
        const std::thread::id windowThread = std::this_thread::get_id();
        bool clickWaited = false;
        ModalWatcher watcher(Qt::Key_Return);
        {
            FaultHookScope hook([&](sysfile::SystemCall) {
                if (std::this_thread::get_id() != windowThread && !clickWaited) {
                    std::unique_lock held(lock);
                    clickWaited = handled.wait_for(held, std::chrono::minutes(1), [&] { return released; });
                }
                return sysfile::InjectedFault{};
            });
            form->SEdit->setText(source);
            form->DEdit->setText(QStringLiteral("204"));
            QTest::keyClick(form->Button2, Qt::Key_Return);
            QCOMPARE(watcher.texts.size(), 1);
            QVERIFY2(watcher.texts[0].startsWith(fails ? QStringLiteral("'abc'") : QStringLiteral("Усё!")),
                     qPrintable(watcher.texts[0]));
            if (closed) {
                // What the work's end posts has run once a call posted after it has.
                QVERIFY(QTest::qWaitFor([&] { return !form->isVisible(); }, 60000));
                bool after = false;
                QMetaObject::invokeMethod(qApp, [&] { after = true; }, Qt::QueuedConnection);
                QVERIFY(QTest::qWaitFor([&] { return after && !TApplication::Working() && !QApplication::activeModalWidget(); },
                                        60000));
            } else {
                QVERIFY(QTest::qWaitFor([&] { return watcher.texts.size() == 3 && !QApplication::activeModalWidget(); },
                                        60000));
            }
        }
        QDragLeaveEvent left;
        QApplication::sendEvent(&*form, &left);
        QVERIFY(clickWaited);
        QVERIFY(!moveTaken);
        if (closed) {
            QCOMPARE(watcher.texts, QStringList{QStringLiteral("Усё!")});
            QVERIFY(ReadFile("Anim.idx") == WithBlockCopied(FixtureIndex(), 201, 204));
            return;
        }
        QVERIFY2(watcher.texts[1].startsWith(QStringLiteral("Применить план plan.txt?")), qPrintable(watcher.texts[1]));
        QCOMPARE(watcher.texts[2], QStringLiteral("Усё!"));
        const Bytes clicked = fails ? FixtureIndex() : WithBlockCopied(FixtureIndex(), 201, 204);
        QVERIFY(ReadFile("Anim.idx") == WithBlockCopied(clicked, 201, 203));
    }

    // Where no thread can be had, the work is done on the window's thread,
    // as the command line does it, rather than refused with an error.
    void withoutAThreadTheWorkIsDoneOnTheWindowsThread()
    {
        form->SEdit->setText(QStringLiteral("201"));
        form->DEdit->setText(QStringLiteral("203"));
        const std::thread::id windowThread = std::this_thread::get_id();
        QList<bool> writesHere;
        QStringList shown;
        {
            FaultHookScope hook([&](sysfile::SystemCall call) {
                if (call == sysfile::SystemCall::Write)
                    writesHere.append(std::this_thread::get_id() == windowThread);
                return sysfile::InjectedFault{};
            });
            threadsRefused = true;
            shown = PressForAll(form->Button2, Qt::Key_Return);
            threadsRefused = false;
        }
        QCOMPARE(shown, QStringList{QStringLiteral("Усё!")});
        QVERIFY(!writesHere.isEmpty());
        QCOMPARE(writesHere, QList<bool>(writesHere.size(), true));
        QVERIFY(ReadFile("Anim.idx") == WithBlockCopied(FixtureIndex(), 201, 203));
        QCOMPARE(HistoryOf("Anim.idx"), std::vector<std::string>{"window 201 203"});
    }

    void theMenuTakesTheNewestCopyBackOnceTheUserAgrees()
    {
        form->SEdit->setText(QStringLiteral("201"));
        form->DEdit->setText(QStringLiteral("203"));
        QCOMPARE(Press(form->Button2, Qt::Key_Return)->text, QStringLiteral("Усё!"));
        const Bytes copied = ReadFile("Anim.idx");
        const QString undo = QString::fromUtf8(UndoMenuText);
        // The time is matched by its shape alone, since it is the moment the copy was made and
        // differs in every run.
        const auto isTheQuestion = [](const QString& text) {
            return QRegularExpression(QStringLiteral("^Отменить последнее копирование\\?\n\n"
                                                     "Копирование блока 201 в блок 203\n"
                                                     "из окна, \\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d$"))
                .match(text)
                .hasMatch();
        };

        // On the button: the window's menu alone, undo its last item. Esc
        // answers no, and nothing changes.
        MenuSeen seen = ChooseLastMenuItem(form->Button2, Qt::Key_Escape);
        QCOMPARE(seen.items, (QStringList{QString::fromUtf8(FreeNumbersMenuText), QString::fromUtf8(ApplyPlanMenuText),
                                          QString::fromUtf8(RangeCopyMenuText), undo}));
        // The number of messages tells the answers apart: a refusal shows the question alone, an
        // agreement the question and then the closing message.
        QCOMPARE(seen.messages.size(), 1);
        QVERIFY2(isTheQuestion(seen.messages.front()), qPrintable(seen.messages.front()));
        QVERIFY(ReadFile("Anim.idx") == copied);

        // On a field: the field's own items, then the window's.
        // Enter answers yes: the copy is taken back, and said so.
        seen = ChooseLastMenuItem(form->SEdit, Qt::Key_Return);
        QVERIFY(seen.items.size() > 1);
        QCOMPARE(seen.items.back(), undo);
        QCOMPARE(seen.messages.size(), 2);
        QVERIFY2(isTheQuestion(seen.messages.front()), qPrintable(seen.messages.front()));
        QCOMPARE(seen.messages.back(), QStringLiteral("Усё!"));
        QVERIFY(ReadFile("Anim.idx") == FixtureIndex());
        QCOMPARE(form->SEdit->text(), QStringLiteral("201"));

        // Nothing left: the item is greyed, as an editor greys Undo.
        seen = ChooseLastMenuItem(form->DEdit, Qt::Key_Return);
        QVERIFY(seen.disabled.contains(undo));
        QVERIFY(!seen.disabled.contains(QString::fromUtf8(FreeNumbersMenuText)));
        QVERIFY2(seen.messages.isEmpty(), qPrintable(seen.messages.join(QStringLiteral(" | "))));
        QVERIFY(ReadFile("Anim.idx") == FixtureIndex());
    }

    void theUndoQuestionSpeaksRussianAPhraseALine_data()
    {
        QTest::addColumn<QString>("origin");
        QTest::addColumn<int>("copies");
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("last");
        QTest::addColumn<QString>("asked");
        QTest::newRow("a copy in the window") << "window 401 950" << 1 << 950 << 950
                                              << "Отменить последнее копирование?\n\nКопирование блока 401 в блок 950\n"
                                                 "из окна, WHEN";
        QTest::newRow("a copy of an earlier version, its source not kept")
            << "window" << 1 << 950 << 950 << "Отменить последнее копирование?\n\nКопирование в блок 950\nиз окна, WHEN";
        QTest::newRow("a range from the command line")
            << "copy 200 10200 --count 10000" << 1 << 10200 << 20199
            << "Отменить последнее копирование?\n\nКопирование блоков 200–10199 в блоки 10200–20199\n"
               "из командной строки, WHEN";
        QTest::newRow("a plan") << "apply /home/me/данные/autumn.plan" << 3 << 950 << 950
                                << "Отменить последний план?\n\nПлан autumn.plan\nкопирований: 3, блоков: 4\nсделан WHEN";
        // Its name shown as text: what reorders text is escaped.
        QTest::newRow("a plan whose name turns the text around")
            << "apply /home/me/\xE2\x80\xAEnalp.exe" << 3 << 950 << 950
            << "Отменить последний план?\n\nПлан \\u202enalp.exe\nкопирований: 3, блоков: 4\nсделан WHEN";
        QTest::newRow("a plan from standard input")
            << "apply (standard input)" << 2 << 950 << 950
            << "Отменить последний план?\n\nПлан со стандартного ввода\nкопирований: 2, блоков: 4\nсделан WHEN";
    }

    void theUndoQuestionSpeaksRussianAPhraseALine()
    {
        QFETCH(QString, origin);
        QFETCH(int, copies);
        QFETCH(int, first);
        QFETCH(int, last);
        QFETCH(QString, asked);
        RecordedChange change;
        change.time = 1797500531;
        change.origin = origin.toStdString();
        change.copies = copies;
        change.blocks = 4;
        change.first = first;
        change.last = last;
        // WHEN is filled in with the same LocalTimeText that the question is expected to use, as
        // the local time for a fixed second depends on the time zone of the machine.
        QCOMPARE(QString::fromStdString(UndoQuestion(change)),
                 asked.replace(QStringLiteral("WHEN"), QString::fromStdString(LocalTimeText(change.time))));
    }

    void theForgetQuestionNamesTheChange_data()
    {
        QTest::addColumn<QString>("origin");
        QTest::addColumn<int>("copies");
        QTest::addColumn<QString>("asked");
        QTest::addColumn<QString>("told");
        const QString refusal = QStringLiteral("Блок 951 изменился после этого копирования: отменить его нельзя, "
                                               "ничего не изменено.\n\n");
        QTest::newRow("a range from the command line")
            << "copy 401 950 --count 2" << 1
            << refusal + "Забыть это копирование?\n\nКопирование блоков 401–402 в блоки 950–951\n"
                         "из командной строки, WHEN\n\nФайл останется как есть."
            << "Копирование забыто: оно удалено из истории, а файл остался как был.";
        QTest::newRow("a plan")
            << "apply /home/me/autumn.plan" << 3
            << refusal + "Забыть этот план?\n\nПлан autumn.plan\nкопирований: 3, блоков: 2\nсделан WHEN\n\n"
                         "Файл останется как есть."
            << "План забыт: он удалён из истории, а файл остался как был.";
        // A damaged record whose head does not read: no more to name.
        QTest::newRow("a record that does not tell")
            << "" << 0 << refusal + "Забыть это копирование?\n\nФайл останется как есть."
            << "Копирование забыто: оно удалено из истории, а файл остался как был.";
    }

    void theForgetQuestionNamesTheChange()
    {
        QFETCH(QString, origin);
        QFETCH(int, copies);
        QFETCH(QString, asked);
        QFETCH(QString, told);
        RecordedChange change;
        change.time = 1797500531;
        change.origin = origin.toStdString();
        change.copies = copies;
        change.blocks = 2;
        change.first = 950;
        change.last = 951;
        const std::string refusal = UndoRefusedText(951);
        QCOMPARE(QString::fromStdString(ForgetQuestion(change, refusal)),
                 asked.replace(QStringLiteral("WHEN"), QString::fromStdString(LocalTimeText(change.time))));
        QCOMPARE(QString::fromStdString(ForgottenText(copies > 1)), told);
    }

    void aCopyWrittenOverSinceIsRefusedFromTheMenu()
    {
        form->SEdit->setText(QStringLiteral("201"));
        form->DEdit->setText(QStringLiteral("203"));
        QCOMPARE(Press(form->Button2, Qt::Key_Return)->text, QStringLiteral("Усё!"));
        Bytes changed = ReadFile("Anim.idx");
        SetFirstField(changed, 203, 9, 1);
        WriteFile("Anim.idx", changed);
        // Refused, with the offer to forget it, named: «Нет» (Esc) keeps it.
        const QRegularExpression refusedAndAsked(QStringLiteral(
            "^Блок 203 изменился после этого копирования: отменить его нельзя, ничего не изменено.\n\n"
            "Забыть это копирование\\?\n\nКопирование блока 201 в блок 203\n"
            "из окна, \\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\n\nФайл останется как есть.$"));
        MenuSeen seen = ChooseLastMenuItem(form->Button2, Qt::Key_Escape);
        QCOMPARE(seen.messages.size(), 1);
        QVERIFY2(refusedAndAsked.match(seen.messages.front()).hasMatch(), qPrintable(seen.messages.front()));
        QVERIFY(ReadFile("Anim.idx") == changed);
        QCOMPARE(HistoryOf("Anim.idx"), std::vector<std::string>{"window 201 203"});
        // «Да» drops it from the history, the file left as it is, and says so.
        seen = ChooseLastMenuItem(form->Button2, Qt::Key_Return);
        QCOMPARE(seen.messages.size(), 2);
        QVERIFY2(refusedAndAsked.match(seen.messages.front()).hasMatch(), qPrintable(seen.messages.front()));
        QCOMPARE(seen.messages.back(),
                 QStringLiteral("Копирование забыто: оно удалено из истории, а файл остался как был."));
        QVERIFY(ReadFile("Anim.idx") == changed);
        QCOMPARE(HistoryOf("Anim.idx"), std::vector<std::string>{});
    }

    void freeNumbersFromTheMenu_data()
    {
        QTest::addColumn<QString>("newNumber");
        // The blocks in use; the remaining ones from 200 to 229 are free. With 201, 205, 206 and
        // 215 used, the free runs are 200, 202–204, 207–214 and 216–229.
        QTest::addColumn<QList<int>>("used");
        QTest::addColumn<QString>("shown");
        // 30 blocks, 200 to 229.
        const QList<int> four{201, 205, 206, 215};
        const QString longest = QStringLiteral("\n\nСамый длинный свободный ряд: 216–229 (14).");
        QTest::newRow("no number: from the first block")
            << "abc" << four << "Свободные номера с 200:\n200 (1)\n202–204 (3)\n207–214 (8)\n216–229 (14)" + longest;
        // A start inside a run cuts its beginning off: 207–214 is listed as 210–214, five blocks
        // and not eight.
        QTest::newRow("inside a run: from the number") << "210" << four << "Свободные номера с 210:\n210–214 (5)\n216–229 (14)" + longest;
        QTest::newRow("outside the file: from the first block")
            << "230" << four << "Свободные номера с 200:\n200 (1)\n202–204 (3)\n207–214 (8)\n216–229 (14)" + longest;
        // Every even number is used, which leaves fifteen runs of one block, 201 to 229. They are
        // all equally long, and the first of them is named as the longest.
        QList<int> everyOther;
        for (int number = 200; number < 230; number += 2)
            everyOther.append(number);
        QString screenful = QStringLiteral("Свободные номера с 201:");
        for (int number = 201; number < 230; number += 2)
            screenful += QStringLiteral("\n%1 (1)").arg(number);
        QTest::newRow("a screenful, no more") << "201" << everyOther << screenful + "\n\nСамый длинный свободный ряд: 201 (1).";
        QList<int> everyThird;
        for (int number = 200; number < 230; number += 3)
            everyThird.append(number);
        QString more = QStringLiteral("Свободные номера с 200:");
        for (int number = 201; number < 229; number += 3)
            more += QStringLiteral("\n%1–%2 (2)").arg(number).arg(number + 1);
        QTest::newRow("and more runs than a screenful")
            << "" << everyThird << more + "\n\nСамый длинный свободный ряд: 201–202 (2).";
        QList<int> all;
        for (int number = 200; number < 230; ++number)
            all.append(number);
        QTest::newRow("every block in use")
            << "205" << all << "С номера 205 свободных блоков нет.\n\nВ файле нет ни одного свободного блока.";
        // The longest run is looked for in the whole file and not only from the number asked
        // about: nothing is free from 216 on, yet 202–215 with its 14 blocks is still offered.
        QTest::newRow("none from the number, some before it")
            << "216" << QList<int>{201, 216, 217, 218, 219, 220, 221, 222, 223, 224, 225, 226, 227, 228, 229}
            << "С номера 216 свободных блоков нет.\n\nСамый длинный свободный ряд: 202–215 (14).";
    }

    void freeNumbersFromTheMenu()
    {
        QFETCH(QString, newNumber);
        QFETCH(QList<int>, used);
        QFETCH(QString, shown);
        Bytes file = EmptyIndex(30);
        for (const int number : used)
            SetFirstField(file, number, 174, 1);
        WriteFile("Anim.idx", file);
        // The number typed here is where the list is expected to start; text that is no number, or
        // a number outside the file, starts it at 200 without an error.
        form->DEdit->setText(newNumber);
        const MenuSeen seen = ChooseMenuItem(form->DEdit, QString::fromUtf8(FreeNumbersMenuText), Qt::Key_Return);
        QCOMPARE(seen.messages, QStringList{shown});
        // Looking up free numbers must leave no trace: neither a changed byte nor a history file.
        QVERIFY(ReadFile("Anim.idx") == file);
        QVERIFY(!std::filesystem::exists("Anim.idx-history"));
    }

    void aPlanChosenInTheDialogIsAppliedOnceAgreedAndTakenBack()
    {
        // The second line copies from the block the first one fills.
        WriteFile("plan.txt", Bytes{'2', '0', '1', ' ', '2', '0', '3', '\n', '2', '0', '3', ' ', '2', '0', '0', '\n'});
        const QString plan = QDir::current().absoluteFilePath(QStringLiteral("plan.txt"));
        const QString question = QStringLiteral("Применить план plan.txt?\n\nФайл: ") +
                                 QDir::current().absoluteFilePath(QStringLiteral("Anim.idx")) +
                                 QStringLiteral("\nКопирований: 2, блоков: 2.\n"
                                                "строка 1: блок 201 на 203\nстрока 2: блок 203 на 200");
        const QString item = QString::fromUtf8(ApplyPlanMenuText);

        // The dialog opens on the working folder: the name alone is enough.
        // Нет (Esc): nothing changes. No file chosen: nothing is asked.
        MenuSeen seen = ChooseMenuItem(form->Button2, item, Qt::Key_Escape, QStringLiteral("plan.txt"));
        QCOMPARE(seen.dialogs, QStringList{QStringLiteral("Применить план")});
        QCOMPARE(seen.messages, QStringList{question});
        QVERIFY(ReadFile("Anim.idx") == FixtureIndex());
        // No file name is passed, so the dialog is left with Esc. It did open, which the one title
        // proves, but no question may follow.
        seen = ChooseMenuItem(form->Button2, item, Qt::Key_Return);
        QCOMPARE(seen.dialogs.size(), 1);
        QCOMPARE(seen.messages, QStringList{});
        QVERIFY(!std::filesystem::exists("Anim.idx-history"));

        // Да (Enter): made as one change, which the menu's undo takes back.
        seen = ChooseMenuItem(form->Button2, item, Qt::Key_Return, QStringLiteral("plan.txt"));
        QCOMPARE(seen.messages, (QStringList{question, QStringLiteral("Усё!")}));
        // Block 200 is expected to hold the bytes of 201, not of the empty 203 in the fixture: by
        // the time the second line runs, the first has already filled 203.
        QVERIFY(ReadFile("Anim.idx") == WithBlockCopied(WithBlockCopied(FixtureIndex(), 201, 203), 201, 200));
        // The whole plan is a single entry with its full path, and that is why a single undo below
        // brings back both blocks.
        QCOMPARE(HistoryOf("Anim.idx"), std::vector<std::string>{"apply " + plan.toStdString()});
        seen = ChooseLastMenuItem(form->Button2, Qt::Key_Return);
        QCOMPARE(seen.messages.size(), 2);
        QVERIFY2(seen.messages.front().startsWith(QStringLiteral("Отменить последний план?\n\nПлан plan.txt\n")),
                 qPrintable(seen.messages.front()));
        QVERIFY(ReadFile("Anim.idx") == FixtureIndex());
    }

    void aRunOfBlocksFromTheMenu_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("count");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<int>("copied");
        // From 205 on the file of blocks 200 to 209 holds five.
        QTest::newRow("two blocks") << "205" << "2" << true << QStringList{QStringLiteral("Усё!")} << 2;
        // The dialog takes no count below one.
        QTest::newRow("none, not taken") << "205" << "0" << true << QStringList{} << 0;
        QTest::newRow("a source empty, named")
            << "205" << "3" << true << QStringList{QStringLiteral("Исходный блок 202 пуст!")} << 0;
        QTest::newRow("the most, taken")
            << "205" << "5" << true << QStringList{QStringLiteral("Исходный блок 202 пуст!")} << 0;
        // Typed whole, and refused in words; the dialog asks again.
        const QStringList tooMany{QStringLiteral("Не больше 5 блоков: дальше конец файла.")};
        QTest::newRow("one more than fit, refused") << "205" << "6" << true << tooMany << 0;
        QTest::newRow("two million, refused") << "205" << "2000000" << true << tooMany << 0;
        QTest::newRow("cancelled") << "205" << "" << true << QStringList{} << 0;
        // No count fits: the copy's refusal, without the dialog.
        QTest::newRow("the new number outside the file")
            << "210" << "2" << false
            << QStringList{QStringLiteral("Новый номер вне файла! Допустимы номера от 200 до 209.")} << 0;
    }

    // The source number's run copied onto the new number's, as many blocks
    // as the dialog says, at most as many as fit the file, as one change
    // recorded with its numbers.
    void aRunOfBlocksFromTheMenu()
    {
        QFETCH(QString, target);
        QFETCH(QString, count);
        QFETCH(bool, asked);
        QFETCH(QStringList, shown);
        QFETCH(int, copied);
        Bytes file = EmptyIndex(10);
        SetFirstField(file, 200, 3, 17);
        SetFirstField(file, 201, 0, 5);
        WriteFile("Anim.idx", file);
        form->SEdit->setText(QStringLiteral("200"));
        form->DEdit->setText(target);
        const MenuSeen seen = ChooseMenuItem(form->Button2, QString::fromUtf8(RangeCopyMenuText), Qt::Key_Return, count);
        QStringList dialogs;
        if (asked)
            dialogs.append(QString::fromUtf8(RangeCountTitle) +
                           QStringLiteral("\nСколько блоков копировать, начиная с этих номеров? От 1 до 5."));
        if (count == QStringLiteral("0") || (!shown.isEmpty() && shown.first().startsWith(QStringLiteral("Не больше"))))
            dialogs.append(QStringLiteral("not taken"));
        QCOMPARE(seen.dialogs, dialogs);
        QCOMPARE(seen.messages, shown);
        if (copied > 0) {
            Bytes expected = file;
            for (int i = 0; i < copied; ++i)
                expected = WithBlockCopied(expected, 200 + i, 205 + i);
            QVERIFY(ReadFile("Anim.idx") == expected);
            QCOMPARE(HistoryOf("Anim.idx"),
                     std::vector<std::string>{"window 200 205 --count " + std::to_string(copied)});
        } else {
            QVERIFY(ReadFile("Anim.idx") == file);
            QVERIFY(!std::filesystem::exists("Anim.idx-history"));
        }
    }

    void theRangeCountsRefusalSaysWhy_data()
    {
        QTest::addColumn<int>("most");
        QTest::addColumn<QString>("said");
        QTest::newRow("one copy's most") << MostRangeBlocks
                                         << QStringLiteral("Не больше 1000000 блоков: больше одно копирование не берёт.");
        QTest::newRow("one block") << 1 << QStringLiteral("Не больше 1 блока: дальше конец файла.");
        QTest::newRow("ending in one") << 21 << QStringLiteral("Не больше 21 блока: дальше конец файла.");
        QTest::newRow("eleven") << 111 << QStringLiteral("Не больше 111 блоков: дальше конец файла.");
        QTest::newRow("five") << 5 << QStringLiteral("Не больше 5 блоков: дальше конец файла.");
    }

    void theRangeCountsRefusalSaysWhy()
    {
        QFETCH(int, most);
        QFETCH(QString, said);
        QCOMPARE(QString::fromStdString(TooManyBlocksText(most)), said);
    }

    void aPlanRefusedOrUnreadableChangesNothingAndSaysWhere_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("icon");
        QTest::newRow("refused at its third line")
            << QByteArray("201 202\n201 203 # fine\n\n201 202\n")
            << "plan.txt:4: Новый блок 202 используется! (его заполняет строка 1)\n\nНичего не изменено."
            << int(QMessageBox::NoIcon);
        QTest::newRow("a source empty") << QByteArray("202 203\n") << "plan.txt:1: Исходный блок 202 пуст!\n\nНичего не изменено."
                                        << int(QMessageBox::NoIcon);
        QTest::newRow("no copy") << QByteArray("# nothing yet\n") << "В плане plan.txt нет ни одного копирования.\n\nНичего не изменено."
                                 << int(QMessageBox::NoIcon);
        QTest::newRow("a line that is no copy")
            << QByteArray("201 203\n201 x\n") << "plan.txt:2: 'x' is not a valid integer value." << int(QMessageBox::Critical);
    }

    void aPlanRefusedOrUnreadableChangesNothingAndSaysWhere()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, shown);
        QFETCH(int, icon);
        WriteFile("plan.txt", Bytes(text.begin(), text.end()));
        ModalWatcher watcher(Qt::Key_Return);
        form->OfferPlanFile(QStringLiteral("plan.txt"));
        // Needs no waiting: OfferPlanFile is expected to return only after its message has been
        // closed.
        QCOMPARE(watcher.texts, QStringList{shown});
        // Reading `seen` is sound here because the comparison above has already returned if no
        // message came up.
        QCOMPARE(int(watcher.seen->icon), icon);
        QVERIFY(ReadFile("Anim.idx") == FixtureIndex());
        QVERIFY(!std::filesystem::exists("Anim.idx-history"));
    }

    void aPlanFileDroppedOntoTheWindowIsOffered()
    {
        // The line has a third number, 1, and still amounts to the single copy from 201 to 203.
        WriteFile("plan.txt", Bytes{'2', '0', '1', ' ', '2', '0', '3', ' ', '1', '\n'});
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(QDir::current().absoluteFilePath(QStringLiteral("plan.txt")))});
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&*form, &enter);
        QVERIFY(enter.isAccepted());
        {
            ModalWatcher watcher(Qt::Key_Return);
            QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(&*form, &drop);
            QVERIFY(drop.isAccepted());
            // Waits for both the question, which Return answers with yes, and the closing message,
            // and for the last box to be gone before the file is read.
            QVERIFY(QTest::qWaitFor([&] { return watcher.texts.size() == 2 && !QApplication::activeModalWidget(); }, 5000));
            QCOMPARE(watcher.texts.back(), QStringLiteral("Усё!"));
            QVERIFY(ReadFile("Anim.idx") == WithBlockCopied(FixtureIndex(), 201, 203));
        }

        // An Anim.idx or a folder is no plan: what a drop does is said, and
        // nothing is read.
        for (const QString& dropped : {QStringLiteral("Anim.idx"), QStringLiteral(".")}) {
            const Bytes before = ReadFile("Anim.idx");
            QMimeData other;
            other.setUrls({QUrl::fromLocalFile(QDir::current().absoluteFilePath(dropped))});
            QDragEnterEvent enterOther(QPoint(5, 5), Qt::CopyAction, &other, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(&*form, &enterOther);
            // Created after the drag has entered and before the drop, so the one text it must
            // collect belongs to the drop.
            ModalWatcher told(Qt::Key_Return);
            QDropEvent dropOther(QPointF(5, 5), Qt::CopyAction, &other, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(&*form, &dropOther);
            QVERIFY(QTest::qWaitFor([&] { return told.texts.size() == 1 && !QApplication::activeModalWidget(); }, 5000));
            QCOMPARE(told.texts.front(), QString::fromUtf8(DropIsForPlansText));
            QVERIFY(ReadFile("Anim.idx") == before);
        }

        // Two files at once are no plan: the drop is refused.
        QMimeData two;
        two.setUrls({QUrl::fromLocalFile(QStringLiteral("/a")), QUrl::fromLocalFile(QStringLiteral("/b"))});
        QDragEnterEvent refused(QPoint(5, 5), Qt::CopyAction, &two, Qt::LeftButton, Qt::NoModifier);
        // Starts as not accepted, so that an accepted event afterwards could only come from the
        // window.
        refused.setAccepted(false);
        QApplication::sendEvent(&*form, &refused);
        QVERIFY(!refused.isAccepted());
    }

    // Long work whose calls block for seconds (a flush of gigabytes): the
    // event loop's timers (as the window manager's pings) and what is posted
    // to the window are served all along, a drop is refused, what the work
    // asks is shown on the window's thread, and a close asked for during the
    // work closes the window once the work has ended; the work's error goes
    // to the error box. The work waits until the window has answered a
    // message it posts, the close and timer ticks after both: it ends only
    // if the window answers while it works (a minute bounds a hang).
    void theWindowAnswersWhileItWorksAndClosesAfter()
    {
        std::mutex lock;
        std::condition_variable answered;
        bool released = false;
        bool messageAnswered = false;
        bool closeAsked = false;
        int ticksAfter = 0;
        QTimer ticks;
        connect(&ticks, &QTimer::timeout, [&] {
            if (!closeAsked) {
                form->close();
                closeAsked = true;
                return;
            }
            if (!messageAnswered || ++ticksAfter < 3)
                return;
            const std::lock_guard held(lock);
            released = true;
            answered.notify_one();
        });
        bool releasedByTheWindow = false;
        bool openAfterClose = false;
        bool dropTaken = true;
        QThread* shownOn = nullptr;
        ModalWatcher watcher(Qt::Key_Return);
        ticks.start(20);
        TApplication::RunHandler([&] {
            QMetaObject::invokeMethod(&*form, [&] { messageAnswered = true; }, Qt::QueuedConnection);
            {
                std::unique_lock held(lock);
                releasedByTheWindow = answered.wait_for(held, std::chrono::minutes(1), [&] { return released; });
            }
            TApplication::OnWindowThread([&] {
                shownOn = QThread::currentThread();
                openAfterClose = form->isVisible();
                QMimeData data;
                data.setUrls({QUrl::fromLocalFile(QDir::current().absoluteFilePath(QStringLiteral("plan.txt")))});
                QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
                enter.setAccepted(false);
                QApplication::sendEvent(&*form, &enter);
                dropTaken = enter.isAccepted();
            });
            throw EReadError("Stream read error");
        });
        ticks.stop();
        QVERIFY2(releasedByTheWindow, "the window did not answer while the work went on");
        QCOMPARE(shownOn, QThread::currentThread());
        QVERIFY(openAfterClose);
        QVERIFY(!dropTaken);
        QCOMPARE(watcher.texts, QStringList{QStringLiteral("Stream read error.")});
        QVERIFY(QTest::qWaitFor([&] { return !form->isVisible(); }, 60000));
    }

    void helpInABoxIsParagraphsThatTheBoxWraps()
    {
        const std::string help = *AnswerWithoutWindow({"--help"});
        QCOMPARE(QString::fromStdString(AsParagraphs(help)),
                 QStringLiteral("Usage: brennvik [--] [FOLDER | FILE | PLAN]\n\n"
                                "Copies a used block of Anim.idx onto an empty one, in a window. With a FOLDER it "
                                "works on the Anim.idx in it; with a FILE named Anim.idx in any letter case, on that "
                                "file; with a PLAN, a text file of copies, on the Anim.idx beside it, and offers to "
                                "apply the plan; with none, on the Anim.idx of the current folder. A right click on "
                                "the window, Shift+F10 or the Menu key opens its menu: «Свободные номера…» (the free "
                                "numbers), «Применить план…» (a plan), «Копировать несколько блоков…» (a run of "
                                "blocks) and «Отменить последнее копирование» (the last change taken back).\n\n"
                                "  --help     show this help and end\n"
                                "  --version  show the version and end\n"
                                "  --         take what follows as the path, even when it begins with -\n"));
    }

    void messageWindowLooksAsAMessageShould_data()
    {
        QTest::addColumn<int>("closeKey");
        // OK is the only button and has to serve as both the default and the escape button; these
        // rows press the two keys for real.
        QTest::newRow("closed with Enter") << int(Qt::Key_Return);
        QTest::newRow("closed with Esc") << int(Qt::Key_Escape);
    }

    void messageWindowLooksAsAMessageShould()
    {
        QFETCH(int, closeKey);
        // Block 202 is empty in the fixture, which brings up a plain message and not an error.
        form->SEdit->setText(QStringLiteral("202"));
        form->DEdit->setText(QStringLiteral("203"));
        const auto seen = Press(form->Button2, Qt::Key_Return, Qt::Key(closeKey));
        QVERIFY(seen);
        QCOMPARE(seen->text, QStringLiteral("Исходный блок пуст!"));
        QCOMPARE(seen->title, Title());
        // The message bears the application's title, which is not the same as the caption of the
        // window.
        QVERIFY(seen->title != QStringLiteral("Brennvik"));
        QCOMPARE(seen->icon, QMessageBox::NoIcon);
        QCOMPARE(seen->role, QAccessible::AlertMessage);
        QCOMPARE(seen->buttons, 1);
        QVERIFY(seen->okIsDefault);
        QVERIFY(seen->okIsEscape);
        QVERIFY(seen->fitsScreen);
        // Two pixels of play are allowed because the centre of a rectangle is rounded to whole
        // pixels.
        QVERIFY2(std::abs(seen->centreOffset.x()) <= 2 && std::abs(seen->centreOffset.y()) <= 2,
                 "not centred on the screen");
    }

    void errorsReachTheErrorBoxAndTheWindowStaysUsable_data()
    {
        QTest::addColumn<bool>("removeFile");
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("shown");
        QTest::newRow("no file") << true << "201" << "Cannot open file Anim.idx.";
        QTest::newRow("bad number") << false << "abc" << "'abc' is not a valid integer value.";
        QTest::newRow("empty field") << false << "" << "'' is not a valid integer value.";
        // 800 characters, which with the 32 around them stay under the 1000 that are shown whole.
        // The same holds for the 400 digits below, a word with no space to wrap at; the invisible
        // breaks put into such runs are removed by the watcher before the comparison.
        const QString words = QStringLiteral("1 ").repeated(400);
        QTest::newRow("long text") << false << words << "'" + words + "' is not a valid integer value.";
        const QString digits = QStringLiteral("9").repeated(400);
        QTest::newRow("long word") << false << digits << "'" + digits + "' is not a valid integer value.";
        // 1,048,576 digits, the one row whose message is too long to be shown whole.
        const QString megabyte = QStringLiteral("7").repeated(1 << 20);
        QTest::newRow("a megabyte") << false << megabyte << "'" + megabyte + "' is not a valid integer value.";
        // The character stands in the middle, so a conversion that stops at it would take the text
        // for 20, and a message that stops there would lose its end.
        const QString withNul = QStringLiteral("20") + QChar(0) + QStringLiteral("1");
        QTest::newRow("NUL character") << false << withNul << "'" + withNul + "' is not a valid integer value.";
        // These and the next row are digits to Unicode, but a number must be written with the
        // ASCII ones.
        QTest::newRow("full-width digits") << false << "２０１" << "'２０１' is not a valid integer value.";
        QTest::newRow("Arabic-Indic digits") << false << "٢٠١" << "'٢٠١' is not a valid integer value.";
        // One more than 2147483647, the largest signed 32-bit value: it must be refused and not
        // wrap round to a negative number.
        QTest::newRow("just past the largest") << false << "2147483648" << "'2147483648' is not a valid integer value.";
    }

    void errorsReachTheErrorBoxAndTheWindowStaysUsable()
    {
        QFETCH(bool, removeFile);
        QFETCH(QString, source);
        QFETCH(QString, shown);
        if (removeFile)
            std::filesystem::remove("Anim.idx");
        form->SEdit->setText(source);
        form->DEdit->setText(QStringLiteral("203"));
        auto seen = Press(form->Button2, Qt::Key_Return, Qt::Key_Escape);
        QVERIFY(seen);
        // The limit is on the whole message and not on the typed text. Beyond it, the start and
        // the end must survive around an ellipsis, so both the number's beginning and the reason
        // can still be read.
        if (shown.size() <= 1000) {
            QCOMPARE(seen->text, shown);
        } else {
            // Shown by its beginning and end: readable, and laid out at once.
            QVERIFY(seen->text.size() <= 1001);
            QVERIFY(seen->text.startsWith(shown.left(400)));
            QVERIFY(seen->text.endsWith(shown.right(400)));
            QVERIFY(seen->text.contains(QChar(0x2026)));
        }
        QCOMPARE(seen->title, Title());
        QCOMPARE(seen->icon, QMessageBox::Critical);
        QCOMPARE(seen->buttons, 1);
        QVERIFY2(seen->fitsScreen, "a long message runs off the screen");
        QVERIFY(form->isVisible());
        // An error must not clear or shorten the field, so that the user can correct what he
        // typed.
        QCOMPARE(form->SEdit->text(), source);

        // Puts the file back for the row that removed it and is harmless for the others. The same
        // window then makes an ordinary copy onto 203, which the new number field still holds.
        WriteFile("Anim.idx", FixtureIndex());
        form->SEdit->setText(QStringLiteral("201"));
        seen = Press(form->Button2, Qt::Key_Return);
        QVERIFY(seen);
        QCOMPARE(seen->text, QStringLiteral("Усё!"));
    }
};

int main(int argc, char* argv[])
{
    // Must be built before the test object and its windows, since widgets need an application
    // object, and as the program's own class, since the tests ask it for its title. The result of
    // qExec becomes the exit code, which is zero only when no test failed.
    TApplication application(argc, argv);
    Unit1Test test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "Unit1Test.moc"
