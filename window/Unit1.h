#pragma once

#include <QWidget>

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

    /// The window's menu item «Отменить последнее копирование»: takes the
    /// newest change back, once the user agrees.
    void UndoItemClick();

private:
    // Shows `menu` at `at` (on the screen) with the window's own item at its
    // end, and runs the item when it is chosen.
    void ShowMenu(QMenu& menu, const QPoint& at);
};

/// The application's main and only window while it runs.
extern TForm1* Form1;
