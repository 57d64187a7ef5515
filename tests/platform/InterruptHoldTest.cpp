// What the hold does with the signals that come while it lasts, seen in
// this process through handlers of the test's own: none is lost, an
// ignored one stays ignored, and each takes its usual effect once the hold
// ends.

#include "platform/InterruptHold.h"

#include "platform/Exception.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <optional>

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

// Inside a hold, a signal stops the work at its next point only while a
// rollback says the work can be put back and a watch would note the signal;
// the watch notes it once the hold ends, and the process lives on.
TEST(InterruptHoldTest, ARollbackLetsAWatchedSignalStopTheWorkInsideTheHold)
{
    const struct {
        const char* name;
        bool watched;
        bool rollback;
        bool stops;
    } rows[] = {
        {"watched, can be put back", true, true, true},
        {"watched, cannot be put back", true, false, false},
        {"not watched (a window)", false, true, false},
    };
    const Action interrupt(SIGINT, Record);
    for (const auto& row : rows) {
        delivered = 0;
        std::optional<InterruptWatch> watch;
        if (row.watched)
            watch.emplace();
        bool stopped = false;
        {
            const InterruptHold hold;
            std::optional<InterruptRollback> rollback;
            if (row.rollback)
                rollback.emplace();
            EXPECT_NO_THROW(InterruptionPoint()) << row.name << ": stopped with nothing requested";
            std::raise(SIGINT);
            try {
                InterruptionPoint();
            } catch (const EInterrupted&) {
                stopped = true;
            }
            rollback.reset();
            // Putting back is not stopped again.
            EXPECT_NO_THROW(InterruptionPoint()) << row.name;
        }
        EXPECT_EQ(stopped, row.stops) << row.name;
        if (row.watched) {
            EXPECT_TRUE(InterruptWatch::Requested()) << row.name << ": the watch did not note the signal";
            EXPECT_THROW(InterruptionPoint(), EInterrupted) << row.name;
            // Its end hands the signal on, here to the test's handler.
            watch.reset();
        }
        EXPECT_EQ(delivered, 1u << SIGINT) << row.name << ": the signal was lost";
    }
}

} // namespace
