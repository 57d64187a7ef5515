// The rule of where long work stops, the same on every system: each
// system's file tells what came (signals, console events); the window's
// stop is told here.

#include "platform/InterruptHold.h"

#include "platform/Exception.h"
#include "platform/InterruptSystem.h"

#include <atomic>

namespace {

int rollbacks = 0;  // InterruptRollbacks living
std::atomic<bool> asked{false};
static_assert(std::atomic<bool>::is_always_lock_free);

} // namespace

InterruptRollback::InterruptRollback()
{
    ++rollbacks;
}

InterruptRollback::~InterruptRollback()
{
    --rollbacks;
}

InterruptRequest::InterruptRequest()
{
    asked = false;
}

InterruptRequest::~InterruptRequest()
{
    asked = false;
}

void InterruptRequest::Ask()
{
    asked = true;
}

bool InterruptRequest::Asked() const
{
    return asked;
}

bool StopAsked()
{
    return InterruptWatch::Requested() || asked;
}

void InterruptionPoint()
{
    // Inside a hold a request waits for its end, unless the work can still
    // be put back; the program's own request, asked for outside a watch,
    // counts as one that the watch noted.
    const bool requested = !interrupt_system::Holding()
                               ? interrupt_system::Noted() || asked
                               : rollbacks > 0 && (interrupt_system::WatchedDuringHold() || asked);
    if (requested)
        throw EInterrupted();
}
