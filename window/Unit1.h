#pragma once

#include <QWidget>

class QCloseEvent;
class QDragEnterEvent;
class QDragMoveEvent;
class QDropEvent;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;

/// The main window: a source number field, a new number field and the
/// button that copies the one block onto the other.
class TForm1 : public QWidget {
public:
    /// Builds the window and its controls from Form1Description.
    TForm1();

    QLabel* Label1;
    QLabel* Label2;
    QLineEdit* SEdit;
    QLineEdit* DEdit;
    QPushButton* Button2;

    /// Runs the copy command on the texts of the two fields.
    void Button2Click();

    /// The window's menu item «Свободные номера…»: where new blocks can go,
    /// from the number in the new-number field on.
    void FreeNumbersItemClick();

    /// The window's menu item «Применить план…»: a plan file chosen in the
    /// open-file dialog, offered as one dropped onto the window is.
    void ApplyPlanItemClick();

    /// The window's menu item «Копировать несколько блоков…»: asks how many
    /// blocks, then copies that many from the source number on onto the new
    /// number on, as one change.
    void RangeCopyItemClick();

    /// Offers the plan file `path` to the user, and applies it once agreed.
    void OfferPlanFile(const QString& path);

    /// The window's menu item «Отменить последнее копирование»: takes the
    /// newest change back, once the user agrees.
    void UndoItemClick();

protected:
    // One plan file dropped onto the window is offered; none while the
    // window works, and the drag shows it refused.
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    // A close asked for while the window works waits for the work's end.
    void closeEvent(QCloseEvent* event) override;

private:
    // Shows `menu` at `at` (on the screen) with the window's own items at
    // its end, and runs the item chosen.
    void ShowMenu(QMenu& menu, const QPoint& at);
};

/// The application's main and only window while it runs.
extern TForm1* Form1;
