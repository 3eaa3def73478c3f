/*
 * Runs whole system captures over a made-up home and checks the resulting snapshot. The fixture
 * builds a home with one application and one launch agent, and scripts the mount table and device
 * folders, so the volume fields don't depend on the real disk. Each test adds files or swaps the
 * clock or home, captures once, and reads the outcome from the snapshot's lists, its optional
 * fields and its coverage, where failures are reported without ending the capture.
 */
#include "core/capture/StorageMeasurementFailure.h"
#include "core/capture/SystemObserver.h"
#include "core/journal/RecordJson.h"
#include "core/platform/Paths.h"
#include "support/FixtureTree.h"
#include "support/TickingClock.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace kestrune {
namespace {
namespace KESTRUNE_THIS_FILE {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using Dictionary = PlistValue::Dictionary;
using Kind = BackgroundItem::Kind;

TEST(ObservationOptions, AbsentListsTakeTheDefaultsOfTheCurrentHome) {
    // Replaces the home for this scope, so the default roots can be compared with fixed paths.
    const Paths::ScopedHome home("/home/someone");
    const auto defaults = ObservationOptions::make(std::nullopt, std::nullopt, {"/data"});
    EXPECT_THAT(defaults.applicationRoots,
                ElementsAre("/Applications", "/home/someone/Applications"));
    EXPECT_THAT(
        defaults.backgroundRoots,
        ElementsAre(std::pair{std::string("/home/someone/Library/LaunchAgents"), Kind::agent},
                    std::pair{std::string("/Library/LaunchAgents"), Kind::agent},
                    std::pair{std::string("/Library/LaunchDaemons"), Kind::daemon}));
    EXPECT_THAT(defaults.storageRoots, ElementsAre("/data"));

    // An empty list is an answer of its own and stays empty; the defaults come in for nullopt
    // alone.
    const auto given = ObservationOptions::make(
        std::vector<std::string>{},
        std::vector<ObservationOptions::BackgroundRoot>{{"/agents", Kind::daemon}}, {});
    EXPECT_THAT(given.applicationRoots, IsEmpty());
    EXPECT_THAT(given.backgroundRoots,
                ElementsAre(std::pair{std::string("/agents"), Kind::daemon}));
    EXPECT_THAT(given.storageRoots, IsEmpty());
}

class InventoryCaptureTest : public ::testing::Test {
protected:
    // home_ is built from fixture_, so fixture_ has to stay declared before it.
    InventoryCaptureTest() : home_(fixture_.folder("home")) {
        fixture_.bundle(
            "home/Applications/Editor.app",
            Dictionary{{"CFBundleIdentifier", "com.example.editor"}, {"CFBundleName", "Editor"}});
        fixture_.plist("home/Library/LaunchAgents/com.example.agent.plist",
                       Dictionary{{"Label", "com.example.agent"}, {"Program", "/bin/true"}});
        machine_.clock = &clock_;
        // The home folder lies on a scripted device with a UUID.
        machine_.volumes.mountInfo = "25 1 8:9 / " + fixture_.root() + " rw - ext4 /dev/sdz9 rw\n";
        machine_.volumes.devRoot = fixture_.folder("dev");
        machine_.volumes.sysfsRoot = fixture_.folder("sys");
        fixture_.file("dev/sdz9", "");
        fixture_.folder("sys/class/block/sdz9");
        // Seen from dev/disk/by-uuid, ../../sdz9 leads to dev/sdz9. The link's own name is the
        // UUID expected later as the volume's ID.
        fixture_.symlink("dev/disk/by-uuid/0f3c-11aa", "../../sdz9");
    }

    // The application root is given outright and does not follow the current home. The background
    // roots are left to the defaults, which do, so the fixture's LaunchAgents folder is found
    // through home_.
    ObservationOptions options(std::vector<std::string> storageRoots = {}) {
        return ObservationOptions::make(
            std::vector<std::string>{fixture_.path("home/Applications")}, std::nullopt,
            std::move(storageRoots));
    }

    FixtureTree fixture_;
    Paths::ScopedHome home_;
    ManualClock clock_{Date(700'000'000), 10};
    SystemObserver::Machine machine_;
};

TEST_F(InventoryCaptureTest, FakeHomeEndToEndDecodesBackEqual) {
    fixture_.file("data/a.bin", std::string(10, 'x'));
    fixture_.file("data/sub/b.bin", std::string(20, 'x'));
    // A storage root that is a plain file: it must become an issue without costing the other root
    // its measurement.
    fixture_.file("not-a-folder", "x");
    const Snapshot snapshot = SystemObserver::capture(
        options({fixture_.path("data"), fixture_.path("not-a-folder")}), {}, machine_);

    ASSERT_THAT(snapshot.applications, ::testing::SizeIs(1));
    EXPECT_EQ(snapshot.applications[0]->bundleID, "com.example.editor");
    ASSERT_THAT(snapshot.backgroundItems, ::testing::SizeIs(1));
    EXPECT_EQ(snapshot.backgroundItems[0]->identifier, "com.example.agent");
    EXPECT_EQ(snapshot.timestamp, clock_.now());

    ASSERT_THAT(snapshot.folders, ::testing::SizeIs(1));
    // 10 bytes in the folder itself and 20 in its subfolder.
    EXPECT_EQ(snapshot.folders[0].bytes, 30);
    // The issue names the root by its last path part and gives the raw text of the failure.
    EXPECT_THAT(snapshot.coverage.issues,
                ElementsAre("Storage · not-a-folder: " +
                            std::string(toRaw(StorageMeasurementFailure::unavailable)) +
                            " No size comparison was made."));
    EXPECT_THAT(snapshot.coverage.applicationRoots,
                ElementsAre(fixture_.path("home/Applications")));
    // Notes and excluded paths are optional fields; dereferencing them relies on a capture setting
    // them even when there is nothing to list.
    EXPECT_THAT(*snapshot.coverage.notes, IsEmpty());
    EXPECT_THAT(*snapshot.coverage.excludedPaths, IsEmpty());

    EXPECT_TRUE(snapshot.freeBytes);
    EXPECT_EQ(snapshot.volumeID, "0f3c-11aa");
    ASSERT_TRUE(snapshot.volumeContext);
    EXPECT_EQ(snapshot.volumeContext->fileSystem, "ext4");
    // A plain capture leaves these fields absent, so the round trip below covers absent fields
    // together with the filled ones.
    for (const bool absent :
         {snapshot.folderStorage.has_value(), snapshot.applicationStorage.has_value(),
          snapshot.captureDuration.has_value(), snapshot.scanTimings.has_value(),
          snapshot.operatingSystem.has_value(), snapshot.additionalReports.has_value(),
          snapshot.expectedCaptureInterval.has_value()}) {
        EXPECT_FALSE(absent);
    }
    recordjson::expectRoundTrip(snapshot);
}

TEST_F(InventoryCaptureTest, WithoutStorageRootsOnlyCollectorIssuesAppear) {
    // The unreadable definition shows up twice: as the single issue, and by its full path among
    // the excluded paths.
    fixture_.file("home/Library/LaunchAgents/broken.plist", "not a plist");
    const Snapshot snapshot = SystemObserver::capture(options(), {}, machine_);
    EXPECT_THAT(snapshot.folders, IsEmpty());
    EXPECT_THAT(snapshot.coverage.issues, ::testing::SizeIs(1));
    EXPECT_THAT(*snapshot.coverage.excludedPaths,
                ElementsAre(fixture_.path("home/Library/LaunchAgents/broken.plist")));
}

TEST_F(InventoryCaptureTest, StorageWalksStopAtTheirOwnLimits) {
    for (int i = 0; i < 10; ++i) {
        fixture_.file("slow/f" + std::to_string(i), "x");
    }
    // Every reading of the continuous clock moves it a second: the walk passes its 3 seconds.
    TickingClock ticking(1.0);
    // Takes the place of the fixture's clock. The machine holds a pointer to this local, so no
    // capture may run with it after the test body ends.
    machine_.clock = &ticking;
    const Snapshot snapshot =
        SystemObserver::capture(options({fixture_.path("slow")}), {}, machine_);
    // A walk cut off by its limit leaves no partial size: the folder is missing here and named in
    // the issues instead.
    EXPECT_THAT(snapshot.folders, IsEmpty());
    EXPECT_THAT(
        snapshot.coverage.issues,
        ElementsAre("Storage · slow: " + std::string(toRaw(StorageMeasurementFailure::timeLimit)) +
                    " No size comparison was made."));
}

TEST_F(InventoryCaptureTest, VolumeThatCannotBeReadLeavesItsFieldsAbsent) {
    // Overrides the fixture's home until the end of the test. The path lies under the scripted
    // mount point, but no such folder exists.
    const Paths::ScopedHome missing(fixture_.path("no-such-home"));
    const Snapshot snapshot = SystemObserver::capture(options(), {}, machine_);
    EXPECT_FALSE(snapshot.freeBytes);
    EXPECT_FALSE(snapshot.volumeID);
    EXPECT_FALSE(snapshot.volumeContext);
    // The application is still found because its root was spelled out in the options, so the
    // missing home costs the volume fields and not the whole capture.
    EXPECT_THAT(snapshot.applications, ::testing::SizeIs(1));
}

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune
