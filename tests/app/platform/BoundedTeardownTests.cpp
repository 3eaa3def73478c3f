#include "app/activity/VolumeObservationReader.h"
#include "app/platform/BoundedTeardown.h"
#include "support/FakeVolumes.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <stop_token>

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

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune
