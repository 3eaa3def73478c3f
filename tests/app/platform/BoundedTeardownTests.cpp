#include "app/activity/VolumeObservationReader.h"
#include "app/platform/BoundedTeardown.h"
#include "core/platform/Files.h"
#include "core/platform/WriteProgress.h"
#include "support/FakeVolumes.h"
#include "support/FixtureTree.h"
#include "support/PacedFiles.h"
#include "support/SteppedClock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace kestrune {
namespace {
namespace KESTRUNE_THIS_FILE {

using namespace std::chrono_literals;

// A volume read held like one on a hung mount: stopping its reader waits for it, so the bounded
// teardown gives up on it. The overrun stands in for ending the process; here it lets the read
// go so that the test can end.
TEST(BoundedTeardownTest, AHeldVolumeReadDoesNotHoldTheEnd) {
    FakeVolumes volumes;
    volumes.mount("/media/user/Backup");
    volumes.hold();
    auto reader = std::make_unique<VolumeObservationReader>(volumes);
    std::stop_source stop;
    const QFuture<std::optional<EnvironmentHistory::Inventory>> reading =
        reader->read(stop.get_token());
    volumes.waitForReads(1);
    stop.request_stop();

    bool overran = false;
    runBounded([&] { reader.reset(); }, 20ms,
               [&] {
                   overran = true;
                   volumes.release();
               });
    EXPECT_TRUE(overran);
    EXPECT_EQ(reader, nullptr);
}

TEST(BoundedTeardownTest, ATeardownThatEndsRunsNoOverrun) {
    FakeVolumes volumes;
    auto reader = std::make_unique<VolumeObservationReader>(volumes);
    bool overran = false;
    // The limit is never reached: the teardown does not wait for anything.
    runBounded([&] { reader.reset(); }, 1h, [&] { overran = true; });
    EXPECT_FALSE(overran);
    EXPECT_EQ(reader, nullptr);
}

// Writes to a slow disk, scripted on a clock the test moves: a piece a second for 20 seconds,
// four times the bound on time without progress.
TEST(BoundedTeardownTest, WritesThatKeepProgressingAreWaitedForHoweverLongTheyTake) {
    SteppedClock clock;
    std::atomic<std::uint64_t> written = 0;
    bool givenUp = false;
    bool completed = false;
    runWhileProgressing(
        [&] {
            for (int second = 0; second < 20; ++second) {
                ++written;
                clock.waitForSleeps(1);
                clock.advance(1);
            }
            completed = true;
        },
        [&] { return written.load(); }, 5, [&] { givenUp = true; }, clock);
    EXPECT_TRUE(completed);
    EXPECT_FALSE(givenUp);
}

TEST(BoundedTeardownTest, WritesThatStopAreGivenUpWithinTheBoundOfNoProgress) {
    SteppedClock clock;
    std::atomic<std::uint64_t> written = 0;
    std::atomic<bool> givenUp = false;
    std::atomic<double> givenUpAt = 0;
    double lastPiece = 0;
    runWhileProgressing(
        [&] {
            for (int second = 0; second < 3; ++second) {
                clock.waitForSleeps(1);
                clock.advance(1);
                ++written;
            }
            // The disk takes nothing more; time goes on until the writes are given up (the
            // program ends there; here the writer stops waiting).
            lastPiece = clock.continuousNow();
            while (clock.waitForSleepsOr(1, [&] { return givenUp.load(); })) {
                clock.advance(0.25);
            }
        },
        [&] { return written.load(); }, 5,
        [&] {
            givenUpAt = clock.continuousNow();
            givenUp = true;
            clock.wake();
        },
        clock);
    ASSERT_TRUE(givenUp);
    EXPECT_GE(givenUpAt - lastPiece, 5);
    EXPECT_LE(givenUpAt - lastPiece, 5 + 1) << "given up within a look of the bound";
}

// The last write of a history file to a disk that takes 50 KB a second: a megabyte takes twenty
// seconds, four times the bound on time without progress, and is kept.
TEST(BoundedTeardownTest, AFileWrittenToADiskThatTakesFiftyKilobytesASecondIsKept) {
    FixtureTree folder;
    const std::string file = folder.file("journal.json", "old");
    const std::string contents(1024 * 1024, 'j');
    SteppedClock clock;
    PacedFiles disk(clock, 50'000);
    bool givenUp = false;
    runWhileProgressing([&] { Files::writeAtomically(file, contents, disk); }, &WriteProgress::now,
                        5, [&] { givenUp = true; }, clock);
    EXPECT_FALSE(givenUp);
    EXPECT_GE(clock.continuousNow(), 20);
    EXPECT_EQ(Files::readFile(file), Bytes(contents.begin(), contents.end()));
}

// The same disk once it takes nothing more: the write is given up five seconds after its last
// byte, and the file it was to replace is whole.
TEST(BoundedTeardownTest, AFileWrittenToADiskThatStopsIsGivenUpAndTheOldOneKept) {
    FixtureTree folder;
    const std::string file = folder.file("journal.json", "old");
    SteppedClock clock;
    PacedFiles disk(clock, 50'000);
    disk.stopAfter(200'000);
    std::atomic<bool> givenUp = false;
    bool failed = false;
    runWhileProgressing(
        [&] {
            try {
                Files::writeAtomically(file, std::string(1024 * 1024, 'j'), disk);
            } catch (const FileError&) {
                failed = true;
            }
        },
        &WriteProgress::now, 5,
        [&] {
            givenUp = true;
            disk.giveUp();
        },
        clock);
    EXPECT_TRUE(givenUp);
    EXPECT_TRUE(failed);
    EXPECT_GE(disk.taken(), 200'000U);
    EXPECT_EQ(Files::readFile(file), Bytes({'o', 'l', 'd'}));
    EXPECT_EQ(FileSystem::real().list(folder.root()), std::vector<std::string>{"journal.json"});
}

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune
