#pragma once

#include <QString>

/// A modal message: the title as caption, no icon, the text wrapped when
/// long, one OK button that Enter, Esc and a click all press, centred on
/// the screen. Returns when it is closed.
void ShowMessageWindow(const QString& title, const QString& text);

/// The modal box for an error: like a message, with the stop icon.
void ShowErrorBox(const QString& title, const QString& text);

/// A modal question: like a message, with the buttons «Да» (the default,
/// Enter) and «Нет» (Esc). Returns whether «Да» was pressed.
bool AskInQuestionWindow(const QString& title, const QString& text);
