/*
 * A table of scripted steps drives a tracker that reports a value change once the new value has
 * held for two seconds. Each case builds its own tracker, with or without a baseline, and plays
 * its steps in order; the tracker carries its state from one step to the next, so reordering steps
 * changes the expected answers. Time comes entirely from the steps, with no real waiting.
 */
#include "core/activity/SettledTransition.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <vector>

namespace kestrune {
namespace {
namespace KESTRUNE_THIS_FILE {

using Tracker = SettledTransition<char>;
using Transition = Tracker::Transition;

// One call on the tracker: a reading, a settle with the transition it must report, or a reset.
struct Step {
    // Decides which fields count: receive uses value and time, settle uses time and reported, and
    // reset uses none of them.
    enum class Op { receive, settle, reset } op;
    char value = 0;
    double time = 0;
    std::optional<Transition> reported;
};

Step receive(char value, double time) {
    return {Step::Op::receive, value, time, std::nullopt};
}
Step settleNothing(double time) {
    return {Step::Op::settle, 0, time, std::nullopt};
}
// The two times differ in meaning: time is when the tracker is asked, firstObserved is when the
// new value first appeared, and the transition carries the latter. Asking at 5 about a B first
// seen at 3 reports a change dated 3.
Step settles(double time, char before, char after, double firstObserved) {
    return {Step::Op::settle, 0, time, Transition{before, after, Date(firstObserved)}};
}
Step reset() {
    return {Step::Op::reset};
}

TEST(SettledTransitionTest, ReportsAChangeOnlyOnceItHasHeldForTheDelay) {
    const double nan = std::nan("");
    // In the second case B replaces A at 1 and restarts the wait, so 2.9 is too early (1.9
    // elapsed) and 3.0 settles B silently as the baseline; the later A is then reported as B to A.
    // With a NaN time the elapsed time is NaN too, which never satisfies a comparison with the
    // delay, but a later candidate with a real time still settles.
    const struct {
        const char* situation;
        std::optional<char> baseline;
        std::vector<Step> steps;
    } cases[] = {
        {"the first value settles silently and becomes the baseline",
         std::nullopt,
         {receive('A', 0), settleNothing(2.0), receive('B', 3), settles(5, 'A', 'B', 3)}},
        {"a change within the first value's delay is absorbed into the starting point",
         std::nullopt,
         {receive('A', 0), receive('B', 1), settleNothing(2.9), settleNothing(3.0), receive('A', 4),
          settles(6, 'B', 'A', 4)}},
        {"elapsed exactly equal to the delay settles",
         'A',
         {receive('B', 10), settleNothing(11.9), settles(12.0, 'A', 'B', 10)}},
        {"a repeated candidate keeps its first-seen time",
         'A',
         {receive('B', 10), receive('B', 11), settles(12.0, 'A', 'B', 10)}},
        {"another value restarts the wait",
         'A',
         {receive('B', 10), receive('C', 11), settleNothing(12.0), settles(13.0, 'A', 'C', 11)}},
        {"a return to the baseline cancels the pending change",
         'A',
         {receive('B', 10), receive('A', 11), settleNothing(20), receive('C', 21),
          settles(23, 'A', 'C', 21)}},
        {"a settle dated before the candidate was seen does nothing",
         'A',
         {receive('B', 10), settleNothing(9), settleNothing(-100), settles(12, 'A', 'B', 10)}},
        {"a settled change is reported once",
         'A',
         {receive('B', 10), settles(12, 'A', 'B', 10), settleNothing(20), settleNothing(30)}},
        {"after a reset the next value is a silent starting point again",
         'A',
         {reset(), receive('B', 0), settleNothing(5), receive('A', 6), settles(8, 'B', 'A', 6)}},
        {"a reset drops a pending candidate", 'A', {receive('B', 10), reset(), settleNothing(20)}},
        {"times that are not numbers never settle",
         'A',
         {receive('B', nan), settleNothing(100), receive('C', 10), settleNothing(nan),
          settles(12, 'A', 'C', 10)}},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.situation);
        Tracker tracker(2.0, testCase.baseline);
        for (std::size_t index = 0; index < testCase.steps.size(); ++index) {
            // Adds the step's position to a failure message, next to the situation.
            SCOPED_TRACE(index);
            const Step& step = testCase.steps[index];
            switch (step.op) {
            case Step::Op::receive:
                tracker.receive(step.value, Date(step.time));
                break;
            case Step::Op::settle:
                EXPECT_EQ(tracker.settle(Date(step.time)), step.reported);
                break;
            case Step::Op::reset:
                tracker.reset();
                break;
            }
        }
        // Checked after the steps, so it also shows that a reset leaves the delay untouched.
        EXPECT_EQ(tracker.delay(), 2.0);
    }
}

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune
