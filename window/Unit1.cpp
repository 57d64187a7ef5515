#include "window/Unit1.h"

#include "index/CopyBlock.h"
#include "index/CopyRange.h"
#include "window/Application.h"
#include "index/Messages.h"
#include "window/FreeNumbers.h"
#include "window/OfferPlan.h"
#include "window/QtFormBuilder.h"
#include "window/RangeCopy.h"
#include "window/UndoLastCopy.h"
#include "platform/ShowMessage.h"
#include "window/Unit1Description.h"

#include <QCloseEvent>
#include <QDir>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QShortcut>
#include <QTimer>

#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

TForm1* Form1 = nullptr;

namespace {

template <class Control>
Control* Find(const QWidget& form, const char* name)
{
    auto* control = form.findChild<Control*>(QString::fromUtf8(name), Qt::FindDirectChildrenOnly);
    Q_ASSERT(control);
    return control;
}

// The one local file that a drag brings, or nothing.
QString DraggedFile(const QMimeData* data)
{
    if (!data || !data->hasUrls() || data->urls().size() != 1 || !data->urls().front().isLocalFile())
        return {};
    return data->urls().front().toLocalFile();
}

// The toolkit's open-file dialog for a plan, on the working folder; the
// path chosen, or nothing.
QString ChoosePlanFile(QWidget* parent)
{
    return QFileDialog::getOpenFileName(parent, QString::fromUtf8("Применить план"), QDir::currentPath(),
                                        QString::fromUtf8("Планы (*.txt *.plan);;Все файлы (*)"));
}

// `text` without its access key's mark ("&Копировать" becomes "Копировать").
QString WithoutAccessKey(QString text)
{
    for (qsizetype at = text.indexOf(QLatin1Char('&')); at >= 0 && at + 1 < text.size();
         at = text.indexOf(QLatin1Char('&'), at + 2))
        if (text[at + 1] != QLatin1Char('&'))
            return text.remove(at, 1);
    return text;
}

} // namespace

TForm1::TForm1()
{
    BuildForm(*this, Form1Description);
    Label1 = Find<QLabel>(*this, "Label1");
    Label2 = Find<QLabel>(*this, "Label2");
    SEdit = Find<QLineEdit>(*this, "SEdit");
    DEdit = Find<QLineEdit>(*this, "DEdit");
    Button2 = Find<QPushButton>(*this, "Button2");
    connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
    setAcceptDrops(true);

    // The window's menu, by a right click, Shift+F10 or the Menu key: on a
    // field, after a separator below the field's own items (its Ctrl+Z
    // stays its own); on the button or the window, alone.
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        QMenu menu(this);
        ShowMenu(menu, mapToGlobal(at));
    });
    for (QLineEdit* edit : {SEdit, DEdit}) {
        edit->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(edit, &QWidget::customContextMenuRequested, this, [this, edit](const QPoint& at) {
            const std::unique_ptr<QMenu> menu(edit->createStandardContextMenu());
            menu->addSeparator();
            ShowMenu(*menu, edit->mapToGlobal(at));
        });
    }
    // The Menu key comes to the focused control as a request for its menu;
    // Shift+F10, which this toolkit leaves alone, is made the same request.
    auto* shiftF10 = new QShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F10), this);
    connect(shiftF10, &QShortcut::activated, this, [this] {
        QWidget* focused = focusWidget();
        if (focused == SEdit || focused == DEdit)
            emit focused->customContextMenuRequested(QPoint(0, focused->height()));
        else
            emit customContextMenuRequested(focused ? focused->geometry().center() : rect().center());
    });
}

void TForm1::ShowMenu(QMenu& menu, const QPoint& at)
{
    const QList<QAction*> fieldItems = menu.actions();
    const QAction* free = menu.addAction(QString::fromUtf8(FreeNumbersMenuText));
    const QAction* plan = menu.addAction(QString::fromUtf8(ApplyPlanMenuText));
    const QAction* range = menu.addAction(QString::fromUtf8(RangeCopyMenuText));
    QAction* undo = menu.addAction(QString::fromUtf8(UndoMenuText));
    // Greyed when nothing is recorded, as an editor greys Undo. Asked as
    // work: the look may first undo a copy cut short, which takes the file
    // and can take seconds. Shared, as a handler asked for during a work
    // runs after it: the item is then offered.
    const auto offered = std::make_shared<bool>(true);
    TApplication::RunHandler([offered] { *offered = UndoOffered(); });
    undo->setEnabled(*offered);
    // A field's own item whose access key is one of ours («&Отменить
    // действие», «&Копировать») gives it up, so that the key chooses ours.
    QList<QKeySequence> ourKeys;
    for (const QAction* ours : {free, plan, range, static_cast<const QAction*>(undo)})
        ourKeys.append(QKeySequence::mnemonic(ours->text()));
    for (QAction* item : fieldItems)
        if (ourKeys.contains(QKeySequence::mnemonic(item->text())))
            item->setText(WithoutAccessKey(item->text()));
    // Run once the menu is gone, so that its messages stand alone.
    const QAction* chosen = menu.exec(at);
    if (chosen == free)
        FreeNumbersItemClick();
    else if (chosen == plan)
        ApplyPlanItemClick();
    else if (chosen == range)
        RangeCopyItemClick();
    else if (chosen == undo)
        UndoItemClick();
}

void TForm1::FreeNumbersItemClick()
{
    const std::string from = DEdit->text().toStdString();
    TApplication::RunHandler([from] { ShowFreeNumbers(from); });
}

void TForm1::ApplyPlanItemClick()
{
    // Chosen with the arrow cursor, before the work's busy one.
    const QString path = ChoosePlanFile(this);
    if (!path.isEmpty())
        OfferPlanFile(path);
}

void TForm1::RangeCopyItemClick()
{
    const std::string source = SEdit->text().toStdString();
    const std::string target = DEdit->text().toStdString();
    // Shared, as a handler asked for during a work runs after it: the
    // question is then not asked.
    const auto room = std::make_shared<std::optional<std::int32_t>>();
    TApplication::RunHandler([room, source, target] { *room = RangeCountRoom(source, target); });
    if (!*room)
        return;
    const std::int32_t most = **room;
    QInputDialog ask(this);
    ask.setWindowTitle(QString::fromUtf8(RangeCountTitle));
    ask.setLabelText(QString::fromStdString(RangeCountQuestionText(most)));
    ask.setInputMode(QInputDialog::IntInput);
    // Any count can be typed, so that one above the most is refused in
    // words, not cut short while typed.
    ask.setIntRange(1, std::numeric_limits<int>::max());
    ask.setIntValue(1);
    ask.setOkButtonText(QString::fromUtf8(RangeCountAccept));
    ask.setCancelButtonText(QString::fromUtf8(RangeCountCancel));
    for (;;) {
        if (ask.exec() != QDialog::Accepted)
            return;
        if (ask.intValue() <= most)
            break;
        ShowMessage(TooManyBlocksText(most));
    }
    const int count = ask.intValue();
    TApplication::RunHandler([source, target, count] { CopyRange(source, target, count); });
}

void TForm1::OfferPlanFile(const QString& path)
{
    const std::string file = path.toStdString();
    TApplication::RunHandler([file] { OfferPlan(file); });
}

void TForm1::dragEnterEvent(QDragEnterEvent* event)
{
    if (!TApplication::Working() && !DraggedFile(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void TForm1::dragMoveEvent(QDragMoveEvent* event)
{
    // A drag taken before the work began is refused once it runs.
    if (TApplication::Working())
        event->ignore();
}

void TForm1::dropEvent(QDropEvent* event)
{
    const QString path = DraggedFile(event->mimeData());
    if (TApplication::Working() || path.isEmpty())
        return;
    event->acceptProposedAction();
    // Once the drop is over: the program the file came from waits for it.
    // A click taken meanwhile runs first (RunHandler).
    QTimer::singleShot(0, this, [path] {
        const std::vector<std::string> files{path.toStdString()};
        TApplication::RunHandler([files] { OfferDroppedFiles(files); });
    });
}

void TForm1::closeEvent(QCloseEvent* event)
{
    if (TApplication::Working()) {
        event->ignore();
        TApplication::CloseAfterWork(this);
    }
}

void TForm1::UndoItemClick()
{
    TApplication::RunHandler(UndoLastCopy);
}

void TForm1::Button2Click()
{
    // Read here: the work runs on a thread of its own.
    const std::string source = SEdit->text().toStdString();
    const std::string target = DEdit->text().toStdString();
    TApplication::RunHandler([source, target] { CopyBlock(source, target); });
}
