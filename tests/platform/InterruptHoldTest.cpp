// What the hold does with the signals that come while it lasts, seen in
// this process through handlers of the test's own: none is lost, an
// ignored one stays ignored, and each takes its usual effect once the hold
// ends.

#include "platform/InterruptHold.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>

namespace {

std::atomic<unsigned> delivered{0};

extern "C" void Record(int signal)
{
    delivered.fetch_or(1u << signal);
}

// Installs `action` for `signal` while it lives.
class Action {
public:
    Action(int signal, void (*handler)(int)) : signal_(signal)
    {
        struct sigaction action {};
        action.sa_handler = handler;
        sigemptyset(&action.sa_mask);
        sigaction(signal, &action, &previous_);
    }
    ~Action() { sigaction(signal_, &previous_, nullptr); }
    Action(const Action&) = delete;
    Action& operator=(const Action&) = delete;

private:
    int signal_;
    struct sigaction previous_ {};
};

TEST(InterruptHoldTest, EverySignalThatCameTakesItsEffectWhenTheHoldEnds)
{
    const Action interrupt(SIGINT, Record), terminate(SIGTERM, Record), quit(SIGQUIT, Record);
    const Action hangUp(SIGHUP, SIG_IGN);
    delivered = 0;
    {
        const InterruptHold hold;
        struct sigaction during {};
        sigaction(SIGHUP, nullptr, &during);
        EXPECT_EQ(during.sa_handler, SIG_IGN) << "an ignored signal is caught during the hold";
        for (const int signal : {SIGHUP, SIGTERM, SIGINT, SIGHUP, SIGTERM})
            std::raise(signal);
        EXPECT_EQ(delivered, 0u) << "a signal went through the hold";
    }
    EXPECT_EQ(delivered, 1u << SIGINT | 1u << SIGTERM) << "a signal that came during the hold was lost";
    delivered = 0;
    std::raise(SIGQUIT);
    EXPECT_EQ(delivered, 1u << SIGQUIT) << "the test's own handler is not back";
}

} // namespace
