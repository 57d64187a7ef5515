#include "window/MessageWindows.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>

#include <utility>

namespace {

// A label wraps only between words, so a long run without blanks (a number
// text pasted by mistake, say) would push the window off the screen. Such a
// run gets invisible break opportunities.
QString Wrappable(const QString& text)
{
    constexpr int LongestUnbroken = 40;
    const QChar breakOpportunity(0x200B);
    QString result;
    int run = 0;
    for (const QChar c : text) {
        run = c.isSpace() ? 0 : run + 1;
        if (run > LongestUnbroken) {
            result += breakOpportunity;
            run = 1;
        }
        result += c;
    }
    return result;
}

// A text of thousands of characters (a whole document pasted into a field
// and quoted back by the error) would take seconds to lay out and could not
// be read on any screen; its beginning and end are what tell the user what
// went wrong.
QString Readable(const QString& text)
{
    constexpr qsizetype Longest = 1000;
    if (text.size() <= Longest)
        return text;
    const qsizetype kept = Longest / 2;
    return text.left(kept) + QChar(0x2026) + text.right(kept);
}

// Centred on the screen, whichever window is active: QMessageBox on its own
// would centre on its parent or follow the window manager. Ctrl+C puts the
// caption and the whole text on the clipboard, laid out as a Windows message
// box lays it out, so that an error can be pasted into a report.
class CentredMessageBox : public QMessageBox {
public:
    CentredMessageBox(Icon icon, const QString& title, const QString& text, StandardButtons buttons = QMessageBox::Ok)
        : QMessageBox(icon, title, Wrappable(Readable(text)), buttons), text_(text)
    {
    }

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        if (!event->matches(QKeySequence::Copy)) {
            QMessageBox::keyPressEvent(event);
            return;
        }
        const QString rule = QStringLiteral("---------------------------\n");
        QStringList buttons;
        for (QAbstractButton* button : this->buttons())
            buttons.append(button->text());
        QGuiApplication::clipboard()->setText(rule + windowTitle() + '\n' + rule + text_ + '\n' + rule +
                                              buttons.join(QStringLiteral("   ")) + '\n' + rule);
    }

    void showEvent(QShowEvent* event) override
    {
        QMessageBox::showEvent(event);
        const QRect screen = this->screen()->availableGeometry();
        move(screen.center() - rect().center());
    }

private:
    QString text_;
};

// Shows `box` until it is answered. A message waits for the user: no busy
// cursor of the work around it meanwhile.
void Run(QMessageBox& box)
{
    box.setTextFormat(Qt::PlainText);
    const bool busy = QGuiApplication::overrideCursor() != nullptr;
    if (busy)
        QGuiApplication::restoreOverrideCursor();
    box.exec();
    if (busy)
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
}

void Show(QMessageBox::Icon icon, const QString& title, const QString& text)
{
    CentredMessageBox box(icon, title, text);
    // A plain "OK", without the check-mark some desktop themes add.
    box.button(QMessageBox::Ok)->setIcon(QIcon());
    box.setDefaultButton(QMessageBox::Ok);
    box.setEscapeButton(QMessageBox::Ok);
    Run(box);
}

} // namespace

void ShowMessageWindow(const QString& title, const QString& text)
{
    Show(QMessageBox::NoIcon, title, text);
}

void ShowErrorBox(const QString& title, const QString& text)
{
    Show(QMessageBox::Critical, title, text);
}

bool AskInQuestionWindow(const QString& title, const QString& text)
{
    CentredMessageBox box(QMessageBox::NoIcon, title, text, QMessageBox::Yes | QMessageBox::No);
    // The answers in the window's language, plain, as the OK button is.
    for (const auto& [which, answer] : {std::pair{QMessageBox::Yes, QStringLiteral("Да")},
                                        std::pair{QMessageBox::No, QStringLiteral("Нет")}}) {
        box.button(which)->setText(answer);
        box.button(which)->setIcon(QIcon());
    }
    box.setDefaultButton(QMessageBox::Yes);
    box.setEscapeButton(QMessageBox::No);
    Run(box);
    return box.clickedButton() == box.button(QMessageBox::Yes);
}
