// Windows: the console's control events are handled on a thread of their
// own. While a hold lasts, that thread waits in our handler until the hold
// ends, then lets the event go on to the next handler and the system's
// default, which ends the process. The system waits a few seconds for a
// handler of a closing console, a logoff or a shutdown, and ends the
// process itself after that.

#include "platform/InterruptHold.h"

#include <windows.h>

namespace {

int depth = 0;
HANDLE released = nullptr;  // set while no hold lasts

BOOL WINAPI WaitForRelease(DWORD)
{
    WaitForSingleObject(released, INFINITE);
    return FALSE;
}

} // namespace

InterruptHold::InterruptHold()
{
    if (depth++ > 0)
        return;
    if (!released)
        released = CreateEventW(nullptr, TRUE, TRUE, nullptr);
    ResetEvent(released);
    SetConsoleCtrlHandler(WaitForRelease, TRUE);
}

InterruptHold::~InterruptHold()
{
    if (--depth > 0)
        return;
    SetEvent(released);
    SetConsoleCtrlHandler(WaitForRelease, FALSE);
}
