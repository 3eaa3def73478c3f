/*
 * Checks that waiting zero, negative or NaN seconds still ends.
 */
#include "app/platform/Delays.h"

#include "core/platform/Clock.h"

#include <gtest/gtest.h>

#include <cmath>

namespace kestrune {
namespace {
namespace KESTRUNE_THIS_FILE {

TEST(ClockDelaysTest, AWaitOfNoTimeEndsAtTheNextTurnOfTheEventLoop) {
    ManualClock clock;
    ClockDelays delays(clock);
    for (const double seconds : {0.0, -3.0, std::nan("")}) {
        bool ended = false;
        // The closure is a temporary that lives until waitFor returns, so the coroutine can use
        // its captures after it resumes.
        QCoro::waitFor([&]() -> QCoro::Task<> {
            QCoro::Task<> wait = delays.wait(seconds);
            co_await wait;
            ended = true;
        }());
        EXPECT_TRUE(ended) << seconds;
    }
}

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune
