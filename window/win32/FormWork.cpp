// The form's work: a command run on a thread of its own while the window's
// thread waits for it and answers the system, the calls the work makes on
// the window's thread, and what is put off until the work has ended.

#include "window/win32/NativeForm.h"

#include <shellapi.h>

#include <exception>
#include <system_error>
#include <thread>
#include <utility>

namespace {

// What the shutdown screen says while work runs that must not be cut off.
constexpr wchar_t WorkingReason[] = L"Brennvik меняет Anim.idx: дождитесь конца работы.";

// The busy cursor while work runs, which the window keeps meanwhile. At the
// end, the window under the cursor, if it is one of this thread's, is asked
// to set the cursor of the place anew; the shared cursor itself stays where
// it is.
class BusyCursor {
public:
    BusyCursor() : before_(SetCursor(LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_WAIT)))) {}
    ~BusyCursor()
    {
        SetCursor(before_);
        POINT at{};
        if (!GetCursorPos(&at))
            return;
        const HWND under = WindowFromPoint(at);
        if (under && GetWindowThreadProcessId(under, nullptr) == GetCurrentThreadId()) {
            const LRESULT place = SendMessageW(under, WM_NCHITTEST, 0, MAKELPARAM(at.x, at.y));
            SendMessageW(under, WM_SETCURSOR, reinterpret_cast<WPARAM>(under), MAKELPARAM(place, WM_MOUSEMOVE));
        }
    }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;

private:
    HCURSOR before_;
};

// The work's own thread, always joined, and what ends the window's wait for
// it. Where no thread can be made, the work is done here, on the window's.
class Worker {
public:
    explicit Worker(const std::function<void()>& work) : done_(CreateEventW(nullptr, TRUE, FALSE, nullptr))
    {
        if (!done_)
            throw std::system_error(static_cast<int>(GetLastError()), std::system_category());
        try {
            thread_ = std::thread([this, &work] { Run(work); });
        } catch (const std::system_error&) {
            Run(work);
        }
    }
    ~Worker()
    {
        if (thread_.joinable())
            thread_.join();
        CloseHandle(done_);
    }
    Worker(const Worker&) = delete;
    Worker& operator=(const Worker&) = delete;

    HANDLE Done() const { return done_; }
    std::exception_ptr Failure() const { return failure_; }

private:
    void Run(const std::function<void()>& work)
    {
        try {
            work();
        } catch (...) {
            failure_ = std::current_exception();
        }
        SetEvent(done_);
    }

    HANDLE done_;
    std::exception_ptr failure_;
    std::thread thread_;
};

} // namespace

void NativeForm::RunWork(const std::function<void()>& work)
{
    if (working_)
        return;
    // Undone on every way out.
    class Working {
    public:
        explicit Working(NativeForm& form) : form_(form)
        {
            form_.working_ = true;
            // A drag over the window shows that it takes no drop now.
            DragAcceptFiles(form_.window_, FALSE);
            ShutdownBlockReasonCreate(form_.window_, WorkingReason);
        }
        ~Working()
        {
            ShutdownBlockReasonDestroy(form_.window_);
            if (form_.drops_)
                DragAcceptFiles(form_.window_, TRUE);
            form_.working_ = false;
        }
        Working(const Working&) = delete;
        Working& operator=(const Working&) = delete;

    private:
        NativeForm& form_;
    };
    const BusyCursor busy;
    const Working working(*this);
    std::exception_ptr failure;
    {
        const Worker worker(work);
        WaitForWork(worker.Done());
        failure = worker.Failure();
    }
    if (failure)
        std::rethrow_exception(failure);
}

void NativeForm::WaitForWork(HANDLE done)
{
    workDone_ = done;
    // Woken by what the system sends or posts and by painting; input stays
    // queued, so the title bar's clicks are looked for now and then. A
    // message that came before the wait is answered at once: the wait is
    // for the work's end, and messages are looked for before each one.
    do
        AnswerTheSystem();
    while (MsgWaitForMultipleObjectsEx(1, &done, 50, QS_SENDMESSAGE | QS_POSTMESSAGE | QS_TIMER | QS_PAINT, 0) !=
           WAIT_OBJECT_0);
    workDone_ = nullptr;
}

void NativeForm::AnswerTheSystem()
{
    MSG message;
    // What the system and other programs send and post, timers and
    // painting; input stays queued. A quit is kept for Run's loop, and the
    // window answers on: the work may still ask it for a box.
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE | PM_QS_SENDMESSAGE | PM_QS_POSTMESSAGE | PM_QS_PAINT)) {
        if (message.message == WM_QUIT) {
            quit_ = static_cast<int>(message.wParam);
            continue;
        }
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    // Timers asked for by name: with input queued (a key typed meanwhile, the
    // mouse moved over the window), Wine hands out none to the look above.
    while (PeekMessageW(&message, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE))
        DispatchMessageW(&message);
    // The title bar's and the frame's clicks: moved, minimized; a close
    // waits for the work's end.
    while (PeekMessageW(&message, window_, WM_NCMOUSEMOVE, WM_NCXBUTTONDBLCLK, PM_REMOVE))
        DispatchMessageW(&message);
}

void NativeForm::OnWindowThread(const std::function<void()>& call)
{
    if (working_ && ending_)
        return;
    if (!working_ || GetCurrentThreadId() == GetWindowThreadProcessId(window_, nullptr))
        call();
    else
        SendMessageW(window_, RunHereMessage, 0, reinterpret_cast<LPARAM>(&call));
}

bool NativeForm::DropQueuedInput()
{
    bool closeTyped = false;
    MSG message;
    while (PeekMessageW(&message, nullptr, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE)) {
        // Alt+F4: the key's context code says Alt is down.
        if (message.message == WM_SYSKEYDOWN && message.wParam == VK_F4 && (message.lParam & (1 << 29)))
            closeTyped = true;
    }
    while (PeekMessageW(&message, nullptr, WM_MOUSEFIRST, WM_MOUSELAST, PM_REMOVE))
        ;
    return closeTyped;
}

void NativeForm::DropInputMadeMeanwhile()
{
    if (DropQueuedInput())
        closeAsked_ = true;
}

void NativeForm::Later(std::function<void()> handler)
{
    later_.push_back(std::move(handler));
    PostMessageW(window_, RunLaterMessage, 0, 0);
}

void NativeForm::DoWhatWasPutOff()
{
    if (working_)
        return;
    if (quit_) {
        PostQuitMessage(*std::exchange(quit_, std::nullopt));
    } else if (std::exchange(closeAsked_, false)) {
        PostMessageW(window_, WM_CLOSE, 0, 0);
    } else {
        for (; laterPutOff_ > 0; --laterPutOff_)
            PostMessageW(window_, RunLaterMessage, 0, 0);
    }
}

std::optional<LRESULT> NativeForm::WorkMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case RunHereMessage: {
        // Counted while it is made, however it ends.
        class Making {
        public:
            explicit Making(int& calls) : calls_(++calls) {}
            ~Making() { --calls_; }
            Making(const Making&) = delete;
            Making& operator=(const Making&) = delete;

        private:
            int& calls_;
        };
        const Making making(callsMade_);
        if (!ending_)
            (*reinterpret_cast<const std::function<void()>*>(lParam))();
        return 0;
    }
    case RunLaterMessage:
        if (working_) {
            ++laterPutOff_;
        } else if (!later_.empty()) {
            const std::function<void()> handler = std::move(later_.front());
            later_.erase(later_.begin());
            handler();
        }
        return 0;
    case WM_QUERYENDSESSION:
        // No logoff while the work runs: it is not to be cut off; the
        // reason stands on the shutdown screen meanwhile.
        return working_ ? FALSE : TRUE;
    case WM_ENDSESSION:
        // The session ends whatever was answered: the work is let finish
        // first, unless it waits for one of its boxes, when nothing is
        // under way in the file. Its boxes from now on are not shown, its
        // questions answered no.
        if (working_ && wParam) {
            ending_ = true;
            // Done on this thread where no other could be had: it is then
            // in one of its boxes, as this message came.
            if (callsMade_ == 0 && workDone_) {
                MSG sent;
                while (MsgWaitForMultipleObjectsEx(1, &workDone_, INFINITE, QS_SENDMESSAGE, 0) != WAIT_OBJECT_0)
                    PeekMessageW(&sent, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
            }
            return 0;
        }
        return std::nullopt;
    }
    if (!working_)
        return std::nullopt;
    // During work: no second command; a close waits for the work's end; the
    // busy cursor stays.
    switch (message) {
    case WM_CLOSE:
        closeAsked_ = true;
        return 0;
    case WM_COMMAND:
        return 0;
    case WM_SETCURSOR:
        SetCursor(LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_WAIT)));
        return TRUE;
    }
    return std::nullopt;
}
