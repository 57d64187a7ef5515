#pragma once

#include "window/FormDescription.h"

#include <windows.h>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

/// A top-level Win32 window built from a form description: the caption, the
/// placement, the fixed client size with a single border, system menu and
/// minimize button, the button-face background, the described font (or the
/// system's dialog font where it is missing) and every control at its pixels
/// in its tab order. Every position, size and the font height are scaled from
/// the description's dots per inch to the window's, when it is made and
/// whenever that changes. Keyboard focus starts on the first control in tab
/// order; Tab moves through them and Enter or Space presses a focused button.
class NativeForm {
public:
    NativeForm(const FormDescription& description, HINSTANCE instance, HICON icon);
    ~NativeForm();
    NativeForm(const NativeForm&) = delete;
    NativeForm& operator=(const NativeForm&) = delete;

    /// The window, and one of its controls by name.
    HWND Window() const { return window_; }
    HWND Control(const char* name) const { return controls_.at(name).handle; }

    /// The text of a control, as UTF-8.
    std::string Text(const char* control) const;

    /// Runs `handler` when the button `control` is clicked.
    void OnClick(const char* control, std::function<void()> handler);

    /// Adds a command to the window's menu, which a right click on the
    /// window or its button, Shift+F10 or the Menu key there opens (a field
    /// keeps its own), and to its system menu; runs `handler` when it is
    /// chosen; greyed whenever `offered`, when given, says no as the menu
    /// opens.
    void AddMenuCommand(const std::string& text, std::function<void()> handler,
                        std::function<bool()> offered = {});

    /// Runs `handler` with the paths of the files dropped onto the window,
    /// once the drop is over.
    void OnDropFiles(std::function<void(const std::vector<std::string>& paths)> handler);

    /// Runs `handler` once the message loop has shown the window.
    void Later(std::function<void()> handler);

    /// Runs `work`, a command of the window, on a thread of its own and
    /// returns when it ends, its error thrown here. The window answers the
    /// system meanwhile, however long a call of the work takes (a flush of
    /// gigabytes): it paints, can be moved and minimized, keeps the busy
    /// cursor and answers other programs. Input waits for the work's end; a
    /// drop is refused; a close asked for closes the window once the work has
    /// ended, however it ends. The work touches the window only through
    /// OnWindowThread.
    void RunWork(const std::function<void()>& work);

    /// Makes `call` (a message box, say) on the window's thread, from the
    /// work's thread too, and returns once it is made.
    void OnWindowThread(const std::function<void()>& call);

    /// Shows the window and runs the message loop until it is closed;
    /// returns the exit code.
    int Run();

private:
    struct MadeControl {
        const ControlDescription* description;
        HWND handle;
    };

    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    /// A length of the description at `dpi` dots per inch, rounded as MulDiv
    /// rounds.
    int Scale(int value, int dpi) const;

    /// Places and sizes every control and makes the font for `dpi`.
    void Layout(int dpi);

    /// Gives the default-button look to a push button while it has the focus.
    void ShowDefaultButton();

    /// Handles what waits for the window during work, input aside; the exit
    /// code of a WM_QUIT met.
    std::optional<int> AnswerTheSystem();

    /// Shows the window's menu at `at` on the screen, or under the focused
    /// control when the keyboard asked (-1, -1), and runs what is chosen.
    void ShowMenu(POINT at);

    struct MenuCommand {
        std::wstring text;
        std::function<void()> handler;
        std::function<bool()> offered;  // none: always
    };

    /// MF_GRAYED for a command not offered now, else MF_ENABLED.
    static UINT StateOf(const MenuCommand& command);

    const FormDescription& description_;
    HWND window_ = nullptr;
    HWND focus_ = nullptr;  // the control to give the focus when the window is active
    HFONT font_ = nullptr;
    std::map<std::string, MadeControl> controls_;
    std::map<int, std::function<void()>> clicks_;
    std::map<UINT, MenuCommand> commands_;  // by their identifiers
    std::function<void(const std::vector<std::string>&)> drops_;
    std::vector<std::function<void()>> later_;
    bool working_ = false;
    bool closeAsked_ = false;  // during work
    int laterPutOff_ = 0;      // runs of `later_` asked for during work
};
