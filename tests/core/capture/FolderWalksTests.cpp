/*
 * Checks running folder walks with a time limit on the caller's wait. A stepped clock moves time
 * by hand and a gate holds a walk inside its folder, so a test decides whether the walk returns,
 * runs out of time or is stopped. A walk that outlasts the wait stays in flight, and its folder is
 * refused until that walk returns.
 */
#include "core/capture/FolderWalks.h"

#include "core/platform/ShortTime.h"
#include "support/Gate.h"
#include "support/SteppedClock.h"

#include <gtest/gtest.h>

#include <future>
#include <stdexcept>
#include <string>

namespace kestrune {
namespace {
namespace KESTRUNE_THIS_FILE {

const Date started(700'000'000);

class FolderWalksTest : public ::testing::Test {
protected:
    // The gate opens before the wait, since a held walk would otherwise never finish. Waiting here
    // also matters because the gate is destroyed before the walks and the walk still uses it.
    ~FolderWalksTest() override {
        gate.release();
        walks.waitUntilNoneInFlight();
    }

    // A walk that waits at the gate, then answers with `answer`.
    std::function<int(std::stop_token)> heldWalk(int answer) {
        // Captures the fixture and a copy of the answer but no locals of a test, so the walk may
        // outlive the test body.
        return [this, answer](std::stop_token) {
            gate.pass();
            return answer;
        };
    }

    SteppedClock clock{started};
    FolderWalks walks{clock};
    Gate gate;
};

TEST_F(FolderWalksTest, AWalkThatReturnsInTimeGivesItsResultAndLeavesNothingInFlight) {
    const auto walked = walks.walk<int>("/a", 30, [](std::stop_token) { return 7; });
    EXPECT_EQ(walked.result, 7);
    EXPECT_FALSE(walked.notAnsweringSince);
    walks.waitUntilNoneInFlight();
    EXPECT_EQ(walks.inFlight(), 0u);
    EXPECT_FALSE(walks.notAnsweringSince("/a"));
}

TEST_F(FolderWalksTest, AFolderThatDoesNotAnswerIsNotWalkedAgainUntilItsWalkReturns) {
    gate.hold();
    std::stop_token given;
    auto first = std::async(std::launch::async, [&] {
        return walks.walk<int>("/held", 30, [&](std::stop_token stop) {
            given = stop;
            gate.pass();
            return 1;
        });
    });
    // The walk must have started and the caller must be asleep on the clock before time moves; the
    // advance of 30 then uses up exactly the limit.
    gate.waitForArrivals(1);
    clock.waitForSleeps(1);
    clock.advance(30);
    const auto abandoned = first.get();
    EXPECT_FALSE(abandoned.result);
    // The time named is when the walk began, not when the caller gave up 30 seconds later.
    EXPECT_EQ(abandoned.notAnsweringSince, started);
    EXPECT_TRUE(given.stop_requested()) << "nobody waits for it any more";

    // Later calls start nothing for it, however long they would wait, and name the same time.
    clock.advance(600);
    int walkedAgain = 0;
    const auto later = walks.walk<int>("/held", 30, [&](std::stop_token) { return ++walkedAgain; });
    EXPECT_EQ(later.notAnsweringSince, started);
    EXPECT_EQ(walkedAgain, 0);
    EXPECT_EQ(walks.notAnsweringSince("/held"), started);
    EXPECT_EQ(walks.inFlight(), 1u);

    // Other folders walk meanwhile.
    EXPECT_EQ(walks.walk<int>("/other", 30, [](std::stop_token) { return 2; }).result, 2);

    // Once it has returned, the folder is walked again.
    gate.release();
    walks.waitUntilNoneInFlight();
    EXPECT_EQ(walks.walk<int>("/held", 30, [](std::stop_token) { return 3; }).result, 3);
}

TEST_F(FolderWalksTest, AFailureWithinTheWaitIsThrownToTheCaller) {
    EXPECT_THROW(
        walks.walk<int>("/a", 30,
                        [](std::stop_token) -> int { throw std::runtime_error("unreadable"); }),
        std::runtime_error);
    walks.waitUntilNoneInFlight();
    // A walk that threw has still returned, so its folder is free to be walked again.
    EXPECT_EQ(walks.walk<int>("/a", 30, [](std::stop_token) { return 1; }).result, 1);
}

TEST_F(FolderWalksTest, TheCallersStopEndsTheWaitWithoutNamingTheFolder) {
    gate.hold();
    std::stop_source stop;
    auto waiting = std::async(std::launch::async, [&] {
        return walks.walk<int>("/held", 30, heldWalk(1), stop.get_token());
    });
    gate.waitForArrivals(1);
    // The clock never moves in this test, so the stop alone ends the wait.
    stop.request_stop();
    const auto walked = waiting.get();
    EXPECT_FALSE(walked.result);
    // Being stopped says nothing about the folder, so no time is named, unlike after a timeout.
    EXPECT_FALSE(walked.notAnsweringSince);

    // A stop asked for before the call starts nothing.
    int walkedAfterStop = 0;
    const auto none = walks.walk<int>(
        "/b", 30, [&](std::stop_token) { return ++walkedAfterStop; }, stop.get_token());
    EXPECT_FALSE(none.result);
    EXPECT_EQ(walkedAfterStop, 0);
}

TEST(FolderWalksText, NamesTheTimeAsTheProgramWritesShortTimes) {
    EXPECT_EQ(FolderWalks::notAnswering(started), "not answering since " + shortTimeText(started));
}

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune
