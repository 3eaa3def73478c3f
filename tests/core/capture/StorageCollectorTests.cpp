/*
 * Measures a small real folder tree through StorageCollector and checks that each call ends in
 * either a FolderSize or one failure reason. The clocks belong to the tests, so time limits and
 * pauses are exact and nothing waits for real. The one-call form is checked first for results and
 * failures, then for cancellation and its deadline. The progressive form is then checked for where
 * its batches end, how often it pauses and what can end it early.
 */
#include "core/capture/StorageCollector.h"

#include "support/FixtureTree.h"
#include "support/TickingClock.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace kestrune {
namespace {
namespace KESTRUNE_THIS_FILE {

using ::testing::Each;
using ::testing::IsEmpty;
using ::testing::SizeIs;
using Failure = StorageMeasurementFailure;

// Gives nullopt for a successful measurement, so comparing with an expected reason also fails when
// the walk unexpectedly succeeds.
std::optional<Failure> failureOf(const StorageMeasurementResult& result) {
    if (const auto* failure = std::get_if<Failure>(&result)) {
        return *failure;
    }
    return std::nullopt;
}

// A root with a.txt (3 bytes) and sub/b.txt (4 bytes): 6 steps from the root's visit to its end.
class StorageCollectorTest : public ::testing::Test {
protected:
    void SetUp() override {
        fixture_.file("a.txt", "aaa");
        fixture_.file("sub/b.txt", "bbbb");
    }
    // The root's visit, a.txt, sub, sub/b.txt, the end of sub and the end of the root. Adding a
    // file or folder in SetUp changes this number and the pause counts derived from it.
    static constexpr int stepsOfTheWalk = 6;

    FixtureTree fixture_;
    ManualClock clock_;
};

TEST_F(StorageCollectorTest, MeasuresTheWholeTreeOrReportsWhyNot) {
    const auto result = StorageCollector::measureResult(fixture_.root(), 10, 100, {}, clock_);
    ASSERT_TRUE(std::holds_alternative<FolderSize>(result));
    EXPECT_EQ(std::get<FolderSize>(result).bytes, 7);
    // measure gives the same size but drops the reason: each failure becomes nullopt, as the last
    // two checks show.
    EXPECT_EQ(StorageCollector::measure(fixture_.root(), 10, 100, {}, clock_)->bytes, 7);

    EXPECT_EQ(
        failureOf(StorageCollector::measureResult(fixture_.path("missing"), 10, 100, {}, clock_)),
        Failure::unavailable);
    // The tree has three entries below its root (a.txt, sub and sub/b.txt), so a limit of 1 is
    // passed during the walk.
    EXPECT_EQ(failureOf(StorageCollector::measureResult(fixture_.root(), 10, 1, {}, clock_)),
              Failure::entryLimit);
    EXPECT_EQ(StorageCollector::measure(fixture_.root(), 10, 1, {}, clock_), std::nullopt);
    // A root that is a regular file is no folder to measure, even though it exists.
    EXPECT_EQ(StorageCollector::measure(fixture_.path("a.txt"), 10, 100, {}, clock_), std::nullopt);
}

TEST_F(StorageCollectorTest, StopsAtCancellationAndAfterItsDeadline) {
    std::stop_source stopped;
    // The stop is requested before the call, so the measurement must notice it without any pause.
    stopped.request_stop();
    EXPECT_EQ(failureOf(StorageCollector::measureResult(fixture_.root(), 10, 100,
                                                        stopped.get_token(), clock_)),
              Failure::cancelled);
    // The deadline is passed only when the clock is later than it.
    EXPECT_EQ(failureOf(StorageCollector::measureResult(fixture_.root(), -0.5, 100, {}, clock_)),
              Failure::timeLimit);
    // With a limit of 0 the deadline equals the current time. This clock does not move during the
    // walk, so it is never later than the deadline and the walk completes.
    EXPECT_TRUE(std::holds_alternative<FolderSize>(
        StorageCollector::measureResult(fixture_.root(), 0, 100, {}, clock_)));
}

TEST_F(StorageCollectorTest, ProgressiveMeasurementPausesAfterEachBatch) {
    struct Case {
        std::int64_t batchEntries;
        std::size_t pauses;
    };
    // Batches of one step (also for 0 and less) pause after every step but the last.
    for (const Case c : {Case{1, stepsOfTheWalk - 1}, Case{0, stepsOfTheWalk - 1},
                         Case{-4, stepsOfTheWalk - 1}, Case{4, 1}, Case{1024, 0}}) {
        // A new clock for each case keeps the recorded pauses of one case out of the next.
        ManualClock clock;
        const auto result = StorageCollector::measureProgressively(
            fixture_.root(), 10, 100, c.batchEntries, 0.001, {}, clock);
        ASSERT_TRUE(std::holds_alternative<FolderSize>(result)) << c.batchEntries;
        EXPECT_EQ(std::get<FolderSize>(result).bytes, 7);
        // A batch of 4 leaves 2 of the 6 steps for a second batch, hence one pause. A batch of
        // 1024 holds the whole walk, hence none.
        EXPECT_THAT(clock.sleeps(), SizeIs(c.pauses)) << c.batchEntries;
        EXPECT_THAT(clock.sleeps(), Each(0.001));
    }
}

TEST_F(StorageCollectorTest, ProgressiveBatchEndsOnceTwentyFiveMillisecondsHavePassed) {
    // A batch reads the clock twice to start, then before and after each step, so with 10 ms
    // between readings it ends after its second step.
    TickingClock clock(0.01);
    // The batch size of 1024 is out of reach for six steps, so elapsed time alone ends the batches
    // here.
    const auto result =
        StorageCollector::measureProgressively(fixture_.root(), 10, 100, 1024, 0.001, {}, clock);
    ASSERT_TRUE(std::holds_alternative<FolderSize>(result));
    // Six steps in batches of two.
    EXPECT_THAT(clock.sleeps, SizeIs(2));
}

TEST_F(StorageCollectorTest, ProgressiveMeasurementEndsAtItsDeadlineOrWhenStoppedInAPause) {
    ManualClock clock;
    // Pauses count against the time limit: after two of them 2 ms have passed, still within 2.5
    // ms, and the third brings the clock to 3 ms.
    EXPECT_EQ(failureOf(StorageCollector::measureProgressively(fixture_.root(), 0.0025, 100, 1,
                                                               0.001, {}, clock)),
              Failure::timeLimit);
    EXPECT_THAT(clock.sleeps(), SizeIs(3));

    ManualClock pausing;
    std::stop_source stop;
    // The stop arrives while the first pause is running. It must be seen before another pause
    // starts, so exactly one is recorded.
    pausing.setSleepHook([&](double) { stop.request_stop(); });
    EXPECT_EQ(failureOf(StorageCollector::measureProgressively(fixture_.root(), 10, 100, 1, 0.001,
                                                               stop.get_token(), pausing)),
              Failure::cancelled);
    EXPECT_THAT(pausing.sleeps(), SizeIs(1));

    EXPECT_EQ(failureOf(StorageCollector::measureProgressively(fixture_.path("missing"), 10, 100, 1,
                                                               0.001, {}, clock)),
              Failure::unavailable);
}

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune
