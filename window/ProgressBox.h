#pragma once

#include <QString>

#include <functional>

/// Runs `work` through `run` (which runs it on a thread of its own and
/// returns at its end) while the Qt window draws its progress as the rule
/// of WorkProgress says: a box modal to the window, titled after `title`, with
/// the stage, a bar and «Остановить» (Esc and the close button stop too; Enter does not).
/// The work's figures are read from the window's thread by a timer. When a
/// stop ended the work, its words come in a message once the box is gone.
void RunShowingProgress(const QString& title, const std::function<void()>& work,
                        const std::function<void(const std::function<void()>&)>& run);
