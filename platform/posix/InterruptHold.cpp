// POSIX: the signals are caught while held, not blocked. A blocked signal
// would still end the process through any other thread that has it
// unblocked, such as a window toolkit's; a handler catches it in whichever
// thread it lands.

#include "platform/InterruptHold.h"

#include <csignal>
#include <iterator>

namespace {

constexpr int HeldSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

int depth = 0;
volatile std::sig_atomic_t pending = 0;
struct sigaction previous[std::size(HeldSignals)];
bool replaced[std::size(HeldSignals)];

extern "C" void Hold(int signal)
{
    if (!pending)
        pending = signal;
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
        sigaction(HeldSignals[i], &held, &previous[i]);
        // nohup's SIGHUP, say: ignored before, ignored still.
        replaced[i] = previous[i].sa_handler != SIG_IGN;
        if (!replaced[i])
            sigaction(HeldSignals[i], &previous[i], nullptr);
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
    if (const int signal = pending) {
        pending = 0;
        std::raise(signal);
    }
}
