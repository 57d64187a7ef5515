// The program's own request to stop, asked on another thread, met by the
// work as a watched Ctrl-C is: at once outside a hold, inside one only
// while the work can be put back, else at the hold's end.

#include "platform/InterruptHold.h"

#include "platform/Exception.h"

#include <gtest/gtest.h>

#include <optional>
#include <thread>

namespace {

TEST(InterruptRequestTest, TheWorkMeetsTheRequestWhereAWatchedOneStopsIt)
{
    const struct {
        const char* name;
        bool held;
        bool rollback;
        bool stopsThere;
    } rows[] = {
        {"outside a hold", false, false, true},
        {"held, can be put back", true, true, true},
        {"held, cannot be put back", true, false, false},
    };
    for (const auto& row : rows) {
        InterruptRequest request;
        EXPECT_FALSE(request.Asked()) << row.name;
        bool stopped = false;
        {
            std::optional<InterruptHold> hold;
            std::optional<InterruptRollback> rollback;
            if (row.held)
                hold.emplace();
            if (row.rollback)
                rollback.emplace();
            EXPECT_NO_THROW(InterruptionPoint()) << row.name << ": stopped with nothing asked";
            std::thread([&request] { request.Ask(); }).join();
            EXPECT_TRUE(request.Asked()) << row.name;
            try {
                InterruptionPoint();
            } catch (const EInterrupted&) {
                stopped = true;
            }
            rollback.reset();
            if (hold) {
                EXPECT_NO_THROW(InterruptionPoint()) << row.name << ": putting back was stopped again";
            }
        }
        EXPECT_EQ(stopped, row.stopsThere) << row.name;
        EXPECT_THROW(InterruptionPoint(), EInterrupted) << row.name << ": the request was lost at the hold's end";
    }
    // A request ends with its work: the next work is not stopped by it.
    const InterruptRequest next;
    EXPECT_FALSE(next.Asked());
    EXPECT_NO_THROW(InterruptionPoint());
}

} // namespace
