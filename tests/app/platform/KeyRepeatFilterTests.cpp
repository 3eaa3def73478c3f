/*
 * Checks the filter that separates real key presses from a held key's auto-repeat. Each case feeds
 * presses and releases with their server times to a new filter, in order, and compares what
 * `press` returned with the expected list.
 */
#include "app/platform/KeyRepeatFilter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kestrune {
namespace {
namespace KESTRUNE_THIS_FILE {

// One key event: a press or a release at a server time.
struct KeyEvent {
    bool press;
    std::uint32_t time;
};

struct RepeatCase {
    const char* name;
    std::vector<KeyEvent> events;
    // For each press in order: whether the user made it.
    std::vector<bool> pressesMade;
};

// Time is what decides: a release at 500 with a press at 500 is a repeat, while a release at 20
// with a press at 21 is a new press. A press with no release before it is a repeat too.
TEST(KeyRepeatFilter, TellsTheUsersPressesFromTheServersRepeats) {
    const std::vector<RepeatCase> cases = {
        {"one press and release", {{true, 10}, {false, 20}}, {true}},
        {"two separate presses", {{true, 10}, {false, 20}, {true, 30}, {false, 40}}, {true, true}},
        {"presses while held",
         {{true, 10}, {true, 40}, {true, 70}, {false, 90}},
         {true, false, false}},
        {"release and press with one time",
         {{true, 10}, {false, 500}, {true, 500}, {false, 530}, {true, 530}, {false, 560}},
         {true, false, false}},
        {"a press a moment after its release", {{true, 10}, {false, 20}, {true, 21}}, {true, true}},
    };
    for (const RepeatCase& test : cases) {
        KeyRepeatFilter filter;
        std::vector<bool> made;
        for (const KeyEvent& event : test.events) {
            if (event.press) {
                made.push_back(filter.press(event.time));
            } else {
                filter.release(event.time);
            }
        }
        EXPECT_EQ(made, test.pressesMade) << test.name;
    }
}

TEST(KeyRepeatFilter, AGrabGivenUpForgetsAHeldKey) {
    KeyRepeatFilter filter;
    EXPECT_TRUE(filter.press(10));
    // Without the reset the press at 40 would count as a repeat, since no release followed the one
    // at 10.
    filter.reset();
    EXPECT_TRUE(filter.press(40));
}

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune
