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
/// in its tab order, each label just before the field it names, so that a
/// screen reader names the field by it. Every position, size and the font
/// height are scaled from the description's dots per inch to the window's,
/// when it is made and whenever that changes. Keyboard focus starts on the
/// first control in tab order; Tab moves through them and Enter or Space
/// presses a focused button.
///
/// The form (NativeForm.cpp), its work (FormWork.cpp), its menus
/// (FormMenus.cpp) and the files dropped on it (FormDrops.cpp).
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
    /// opens. `offered` is asked as work (RunWork); while work runs, every
    /// command is greyed without asking.
    void AddMenuCommand(const std::string& text, std::function<void()> handler,
                        std::function<bool()> offered = {});

    /// Runs `handler` with the paths of the files dropped onto the window,
    /// once the drop is over. While work runs the window takes no drop (a
    /// drag shows the no-drop cursor); one let go just before the work
    /// began is handled after it.
    void OnDropFiles(std::function<void(const std::vector<std::string>& paths)> handler);

    /// Runs `handler` once the message loop has shown the window, and not
    /// while work runs.
    void Later(std::function<void()> handler);

    /// Runs `work`, a command of the window, on a thread of its own (on the
    /// window's, where no thread can be made) under the busy cursor, and
    /// returns when it ends, its error thrown here. One work runs at a time:
    /// work asked for during work is not run. The window answers the system
    /// meanwhile, however long a call of the work takes (a flush of
    /// gigabytes): it paints, can be moved and minimized, keeps the busy
    /// cursor and answers other programs. Input waits for the work's end; a
    /// close or a quit asked for meanwhile (Alt+F4 included) is done once
    /// the work has ended and Run's loop is back; a logoff is refused while
    /// the work runs, and a forced one waits for its end. The work touches
    /// the window only through OnWindowThread.
    void RunWork(const std::function<void()>& work);

    /// Makes `call` (a message box, say) on the window's thread, from the
    /// work's thread too, and returns once it is made. Once the session is
    /// ending, the work's calls are not made: its boxes are not shown.
    void OnWindowThread(const std::function<void()>& call);

    /// Drops the keys and clicks made while the window worked, which wait in
    /// the queue and must not answer a box about to be shown; an Alt+F4
    /// among them is kept as a close asked for.
    void DropInputMadeMeanwhile();

    /// Drops the keys and clicks waiting in this thread's queue; whether an
    /// Alt+F4 was among them.
    static bool DropQueuedInput();

    /// Shows the window and runs the message loop until it is closed;
    /// returns the exit code.
    int Run();

private:
    struct MadeControl {
        const ControlDescription* description;
        HWND handle;
    };

    struct MenuCommand {
        std::wstring text;
        std::function<void()> handler;
        std::function<bool()> offered;  // none: always
    };

    // Posted to the window for the work that waits for its message loop.
    static constexpr UINT RunLaterMessage = WM_APP + 1;
    // Sent to the window by its work's thread: a call to make on the window's.
    static constexpr UINT RunHereMessage = WM_APP + 2;

    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    /// A length of the description at `dpi` dots per inch, rounded as MulDiv
    /// rounds.
    int Scale(int value, int dpi) const;

    /// Places and sizes every control and makes the font for `dpi`.
    void Layout(int dpi);

    /// Gives the default-button look to a push button while it has the focus.
    void ShowDefaultButton();

    /// What the work, the menus and the drops make of `message`; nothing
    /// where it goes on to the form.
    std::optional<LRESULT> WorkMessage(UINT message, WPARAM wParam, LPARAM lParam);
    std::optional<LRESULT> MenuMessage(UINT message, WPARAM wParam, LPARAM lParam);
    std::optional<LRESULT> DropMessage(UINT message, WPARAM wParam, LPARAM lParam);

    /// Waits for the work whose end sets `done`, answering the system
    /// meanwhile; a WM_QUIT met is kept for Run's loop.
    void WaitForWork(HANDLE done);

    /// Handles what waits for the window during work, input aside.
    void AnswerTheSystem();

    /// What was put off during work, done once Run's loop is back: a quit,
    /// else a close, else each run of Later.
    void DoWhatWasPutOff();

    /// Shows the window's menu at `at` on the screen, or under the focused
    /// control when the keyboard asked (-1, -1), and runs what is chosen.
    void ShowMenu(POINT at);

    /// MF_GRAYED for a command not offered now, else MF_ENABLED.
    UINT StateOf(const MenuCommand& command);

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
    HANDLE workDone_ = nullptr;  // set once the work's thread has ended, during work
    int callsMade_ = 0;          // calls of the work being made on the window's thread
    bool ending_ = false;        // the session ends: the work's calls are not made
    bool closeAsked_ = false;    // during work
    std::optional<int> quit_;    // a WM_QUIT met during work, by its code
    int laterPutOff_ = 0;        // runs of `later_` asked for during work
};
