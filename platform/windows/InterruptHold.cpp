// Windows: the console's control events are handled on a thread of their
// own. While a hold lasts, that thread waits in our handler; when the hold
// ends, the thread that held it ends the process with the event's usual
// status before it does anything else, so that a copy interrupted this way
// never goes on to report itself made. The system does not wait for ever:
// a closing console, a logoff or a shutdown ends the process a few seconds
// after its event, hold or not; the journal of a copy is what keeps the
// file whole then.

#include "platform/InterruptHold.h"

#include <windows.h>

#include <atomic>

namespace {

int depth = 0;
std::atomic<bool> holding{false};
std::atomic<bool> interrupted{false};
HANDLE released = nullptr;  // set while no hold lasts

// What a process ended by a console control event returns.
constexpr UINT ControlExit = 0xC000013A;

BOOL WINAPI WaitForRelease(DWORD)
{
    interrupted = true;
    if (!holding)
        return FALSE;
    WaitForSingleObject(released, INFINITE);
    // The holding thread ends the process; should it not get there first,
    // this one does.
    ExitProcess(ControlExit);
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
    if (interrupted)
        ExitProcess(ControlExit);
    SetEvent(released);
    SetConsoleCtrlHandler(WaitForRelease, FALSE);
}
