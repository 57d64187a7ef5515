// POSIX: the signals are caught while held, not blocked. A blocked signal
// would still end the process through any other thread that has it
// unblocked, such as a window toolkit's; a handler catches it in whichever
// thread it lands.

#include "platform/InterruptHold.h"

#include <atomic>
#include <csignal>
#include <iterator>

namespace {

constexpr int HeldSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

int depth = 0;
// Every held signal that came, a bit each. A handler may touch nothing but
// a lock-free atomic, and runs on whichever thread the signal lands.
std::atomic<unsigned> pending{0};
static_assert(std::atomic<unsigned>::is_always_lock_free);
struct sigaction previous[std::size(HeldSignals)];
bool replaced[std::size(HeldSignals)];

extern "C" void Hold(int signal)
{
    for (std::size_t i = 0; i < std::size(HeldSignals); ++i) {
        if (HeldSignals[i] == signal)
            pending.fetch_or(1u << i);
    }
}

} // namespace

InterruptHold::InterruptHold()
{
    if (depth++ > 0)
        return;
    pending = 0;
    struct sigaction held {};
    held.sa_handler = Hold;
    // Reads and writes go on where the signal found them.
    held.sa_flags = SA_RESTART;
    sigemptyset(&held.sa_mask);
    for (const int signal : HeldSignals)
        sigaddset(&held.sa_mask, signal);
    for (std::size_t i = 0; i < std::size(HeldSignals); ++i) {
        // Looked at before anything is installed: a signal ignored (nohup's
        // SIGHUP, say) stays ignored throughout, and none of it is missed.
        sigaction(HeldSignals[i], nullptr, &previous[i]);
        replaced[i] = previous[i].sa_handler != SIG_IGN;
        if (replaced[i])
            sigaction(HeldSignals[i], &held, nullptr);
    }
}

InterruptHold::~InterruptHold()
{
    if (--depth > 0)
        return;
    for (std::size_t i = 0; i < std::size(HeldSignals); ++i) {
        if (replaced[i])
            sigaction(HeldSignals[i], &previous[i], nullptr);
    }
    // Each signal that came takes its usual effect, in turn; the first that
    // ends the process ends it.
    const unsigned came = pending.exchange(0);
    for (std::size_t i = 0; i < std::size(HeldSignals); ++i) {
        if (came & 1u << i)
            std::raise(HeldSignals[i]);
    }
}
