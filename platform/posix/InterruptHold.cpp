// POSIX: the signals are caught while held, not blocked. A blocked signal
// would still end the process through any other thread that has it
// unblocked, such as a window toolkit's; a handler catches it in whichever
// thread it lands.

#include "platform/InterruptHold.h"

#include "platform/InterruptSystem.h"

#include <atomic>
#include <csignal>
#include <iterator>

#include <unistd.h>

namespace {

constexpr int HeldSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

int depth = 0;
bool watching = false;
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

// The watch's: the first signal that came, 0 for none, and the actions it
// replaced.
std::atomic<int> noted{0};
static_assert(std::atomic<int>::is_always_lock_free);
struct sigaction beforeWatch[std::size(HeldSignals)];
bool watchReplaced[std::size(HeldSignals)];

extern "C" void Note(int signal)
{
    int none = 0;
    noted.compare_exchange_strong(none, signal);
}

// Installs `handler` for every held signal the process does not ignore,
// keeping the actions it replaces in `before`; `replaced` tells which.
void Install(void (*handler)(int), struct sigaction (&before)[std::size(HeldSignals)],
             bool (&replaced)[std::size(HeldSignals)])
{
    struct sigaction action {};
    action.sa_handler = handler;
    // Reads and writes go on where the signal found them.
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    for (const int signal : HeldSignals)
        sigaddset(&action.sa_mask, signal);
    for (std::size_t i = 0; i < std::size(HeldSignals); ++i) {
        // Looked at before anything is installed: a signal ignored (nohup's
        // SIGHUP, say) stays ignored throughout, and none of it is missed.
        sigaction(HeldSignals[i], nullptr, &before[i]);
        replaced[i] = before[i].sa_handler != SIG_IGN;
        if (replaced[i])
            sigaction(HeldSignals[i], &action, nullptr);
    }
}

void Restore(const struct sigaction (&before)[std::size(HeldSignals)], const bool (&replaced)[std::size(HeldSignals)])
{
    for (std::size_t i = 0; i < std::size(HeldSignals); ++i) {
        if (replaced[i])
            sigaction(HeldSignals[i], &before[i], nullptr);
    }
}

} // namespace

InterruptHold::InterruptHold()
{
    if (depth++ > 0)
        return;
    pending = 0;
    Install(Hold, previous, replaced);
}

InterruptHold::~InterruptHold()
{
    if (--depth > 0)
        return;
    Restore(previous, replaced);
    // Each signal that came takes its usual effect, in turn (a watch's: it
    // is noted); the first that ends the process ends it.
    const unsigned came = pending.exchange(0);
    for (std::size_t i = 0; i < std::size(HeldSignals); ++i) {
        if (came & 1u << i)
            std::raise(HeldSignals[i]);
    }
}

InterruptWatch::InterruptWatch()
{
    noted = 0;
    watching = true;
    Install(Note, beforeWatch, watchReplaced);
}

InterruptWatch::~InterruptWatch()
{
    watching = false;
    Restore(beforeWatch, watchReplaced);
    if (const int signal = noted.exchange(0))
        std::raise(signal);
}

bool InterruptWatch::Requested()
{
    return noted != 0;
}

void InterruptWatch::EndAsRequested()
{
    const int signal = noted;
    std::signal(signal, SIG_DFL);
    sigset_t unblocked;
    sigemptyset(&unblocked);
    sigaddset(&unblocked, signal);
    sigprocmask(SIG_UNBLOCK, &unblocked, nullptr);
    std::raise(signal);
    // A signal whose usual action is not to end the process ends it still.
    _exit(128 + signal);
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
    // A signal that came waits in `pending`: the watch notes it once the
    // hold ends.
    return watching && (pending != 0 || noted != 0);
}
