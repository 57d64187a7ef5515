// Windows: the console's control events are handled on a thread of their
// own. While a hold lasts, that thread waits in our handler; when the hold
// ends, the thread that held it ends the process with the event's usual
// status before it does anything else, unless a watch takes the event (a
// Ctrl-C or Ctrl-Break), which it then notes for the program to act on.
// The system does not wait for ever: a closing console ends the process a
// few seconds after its event, hold or not; the journal of a copy is what
// keeps the file whole then.

#include "platform/InterruptHold.h"

#include "platform/InterruptSystem.h"

#include <windows.h>

#include <atomic>

namespace {

int depth = 0;
std::atomic<bool> holding{false};
std::atomic<bool> interrupted{false};
std::atomic<DWORD> heldEvent{0};  // the event that came during the hold
HANDLE released = nullptr;        // set while no hold lasts

// The watch's: whether one lives, and the event it noted plus one (0 for
// none).
std::atomic<bool> watching{false};
std::atomic<DWORD> noted{0};

// What a process ended by a console control event returns.
constexpr UINT ControlExit = 0xC000013A;

bool WatchTakes(DWORD event)
{
    return watching && (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT);
}

void NoteEvent(DWORD event)
{
    DWORD none = 0;
    noted.compare_exchange_strong(none, event + 1);
}

BOOL WINAPI WaitForRelease(DWORD event)
{
    heldEvent = event;
    interrupted = true;
    if (!holding)
        return FALSE;
    WaitForSingleObject(released, INFINITE);
    // Noted by the holding thread already.
    if (WatchTakes(event))
        return TRUE;
    // The holding thread ends the process; should it not get there first,
    // this one does.
    ExitProcess(ControlExit);
}

// The watch's handler, asked after a hold's: the events a closing console
// sends end the process whatever a handler answers, and are left to it.
BOOL WINAPI Note(DWORD event)
{
    if (!WatchTakes(event))
        return FALSE;
    NoteEvent(event);
    return TRUE;
}

} // namespace

InterruptHold::InterruptHold()
{
    if (depth++ > 0)
        return;
    if (!released)
        released = CreateEventW(nullptr, TRUE, TRUE, nullptr);
    ResetEvent(released);
    interrupted = false;
    holding = true;
    SetConsoleCtrlHandler(WaitForRelease, TRUE);
}

InterruptHold::~InterruptHold()
{
    if (--depth > 0)
        return;
    holding = false;
    if (interrupted) {
        if (!WatchTakes(heldEvent))
            ExitProcess(ControlExit);
        NoteEvent(heldEvent);
    }
    SetEvent(released);
    SetConsoleCtrlHandler(WaitForRelease, FALSE);
}

InterruptWatch::InterruptWatch()
{
    noted = 0;
    watching = true;
    SetConsoleCtrlHandler(Note, TRUE);
}

InterruptWatch::~InterruptWatch()
{
    SetConsoleCtrlHandler(Note, FALSE);
    watching = false;
    if (noted)
        ExitProcess(ControlExit);
}

bool InterruptWatch::Requested()
{
    return noted != 0;
}

void InterruptWatch::EndAsRequested()
{
    ExitProcess(ControlExit);
}

bool interrupt_system::Holding()
{
    return depth > 0;
}

bool interrupt_system::Noted()
{
    return noted != 0;
}

bool interrupt_system::WatchedDuringHold()
{
    // An event that came waits in the handler's thread: the watch notes it
    // once the hold ends (a closing console ends the process then, the work
    // put back).
    return watching && (interrupted || noted != 0);
}
