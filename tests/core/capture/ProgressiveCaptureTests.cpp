/*
 * Runs SystemObserver::captureProgressively over a small fixture tree and checks the snapshot, the
 * progress texts and the completeness of each timed stage. A test lays out files, picks the
 * storage roots through options(), and calls capture(), which hands the observer the scanner or
 * none. Time moves only as a test decides: the progress callback runs inside the capture, so
 * advancing the clock there charges the seconds to the stage just announced. The second fixture
 * runs the storage roots as separate walks on a second clock, so one folder can be held back while
 * the capture waits for it.
 */
#include "core/capture/StorageMeasurementFailure.h"
#include "core/capture/SystemObserver.h"
#include "core/journal/RecordJson.h"
#include "core/platform/Paths.h"
#include "support/FaultyFiles.h"
#include "support/FixtureTree.h"
#include "support/HeldFolderTree.h"
#include "support/ScriptedFileTree.h"
#include "support/SteppedClock.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <future>

namespace kestrune {
namespace {
namespace KESTRUNE_THIS_FILE {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::SizeIs;
using Dictionary = PlistValue::Dictionary;

// Starts with the colon so that a test can append it to "Storage · " and the root's name. A
// capture stopped by its token reports the same text as one that ran out of time.
const std::string spentBudget =
    ": The overall storage scan was paused or reached its time limit. No size comparison was made.";
// Expected word for word whenever the bundle stage recorded a total, and expected to be missing
// when the applications came from desktop entries alone.
const std::string bundleNote =
    "Application storage records individual app bundles, not all files in Applications. "
    "Last-measured sizes may have different dates; unfinished bundles do not contribute a size.";

// One field of every element, in order.
template <class T, class Field> auto fieldOf(const std::vector<T>& elements, Field T::*field) {
    // The values are copied out, so the result can be compared as a whole with ElementsAre, which
    // checks both the number of elements and their order.
    std::vector<Field> values;
    for (const T& element : elements) {
        values.push_back(element.*field);
    }
    return values;
}

// Dereferences scanTimings without a check, so it is only for snapshots of a capture that recorded
// its timings.
std::vector<std::string> timingNames(const Snapshot& snapshot) {
    return fieldOf(*snapshot.scanTimings, &ScanTiming::name);
}

// Gives the flags in the same order as timingNames(), so the flag at position i belongs to the
// stage named at position i.
std::vector<bool> timingsComplete(const Snapshot& snapshot) {
    return fieldOf(*snapshot.scanTimings, &ScanTiming::complete);
}

// Keeps the snapshot's own order. The tests compare that order too, so sorting here would hide a
// change in the order of the stages.
std::vector<std::string> folderPaths(const Snapshot& snapshot) {
    return fieldOf(snapshot.folders, &FolderSize::path);
}

// Shared setup: a home folder with one app bundle and one launch agent, which is why an inventory
// that runs to its end finds one application and one background item.
class ProgressiveCaptureTest : public ::testing::Test {
protected:
    // home_ is made from a folder of fixture_, so fixture_ has to stay declared before it: members
    // are initialised in the order of their declaration.
    ProgressiveCaptureTest() : home_(fixture_.folder("home")) {
        fixture_.bundle("home/Applications/Editor.app",
                        Dictionary{{"CFBundleIdentifier", "com.example.editor"}});
        fixture_.file("home/Applications/Editor.app/Contents/MacOS/editor", std::string(50, 'x'));
        fixture_.plist("home/Library/LaunchAgents/com.example.agent.plist",
                       Dictionary{{"Label", "com.example.agent"}, {"Program", "/bin/true"}});
        // The machine gets the addresses of this fixture's own clock and tree. A test that
        // advances clock_ or makes tree_ fail therefore affects the capture directly.
        machine_.clock = &clock_;
        machine_.tree = &tree_;
        machine_.volumes.mountInfo = "";
    }

    // Replaces the scanner of an earlier call, so a reference from that call must not be used
    // afterwards. Every scanner made here names the same measurement file and shares clock_ and
    // tree_ with the observer; only its file system can be swapped for a faulty one.
    ComponentStorageScanner& scanner(FileSystem& fs = FileSystem::real()) {
        scanner_ = std::make_unique<ComponentStorageScanner>(
            fixture_.path("data/storage-measurements.json"), 1'000'000, clock_, fs, tree_);
        return *scanner_;
    }

    // The application and background roots stay the same for every test using this helper; only
    // the storage roots vary, in the order the test gives them.
    ObservationOptions options(std::vector<std::string> storageRoots) {
        return ObservationOptions::make(
            std::vector<std::string>{fixture_.path("home/Applications")},
            std::vector<ObservationOptions::BackgroundRoot>{
                {fixture_.path("home/Library/LaunchAgents"), BackgroundItem::Kind::agent}},
            std::move(storageRoots));
    }

    // Runs the capture, noting every progress text; `onProgress` may move the clock.
    Snapshot capture(const ObservationOptions& options, ComponentStorageScanner* scanner,
                     std::stop_token stop = {}) {
        return SystemObserver::captureProgressively(
            options, scanner,
            [&](std::string_view text) {
                // The text arrives as a view, so it is copied before use. The list keeps growing
                // over several captures of one test, and a test that compares it after a second
                // capture has to clear it first.
                texts_.emplace_back(text);
                // Most tests set no callback, and calling an empty std::function would throw.
                if (onProgress_) {
                    onProgress_(texts_.back());
                }
            },
            stop, machine_);
    }

    FixtureTree fixture_;
    Paths::ScopedHome home_;
    ManualClock clock_{Date(700'000'000), 10};
    ScriptedFileTree tree_;
    SystemObserver::Machine machine_;
    // Empty until scanner() is called. Tests that want a capture without a scanner pass nullptr
    // and leave this alone.
    std::unique_ptr<ComponentStorageScanner> scanner_;
    std::vector<std::string> texts_;
    std::function<void(const std::string&)> onProgress_;
};

TEST_F(ProgressiveCaptureTest, WithoutRootsOrScannerOnlyTheInventoryRuns) {
    // Two texts move the clock by 4 s in all. The first 2 s fall into the inventory; the last 2 s
    // come with the saving text, after the duration and the timestamp were taken, which is why the
    // timestamp is 2 s behind the clock.
    onProgress_ = [&](const std::string&) { clock_.advance(2); };
    const Snapshot snapshot = capture(options({}), nullptr);
    EXPECT_THAT(texts_,
                ElementsAre("Scanning Applications and Background Items…", "Saving Observation…"));
    EXPECT_THAT(timingNames(snapshot), ElementsAre("Applications and Background Inventory"));
    EXPECT_THAT(timingsComplete(snapshot), ElementsAre(true));
    EXPECT_EQ((*snapshot.scanTimings)[0].seconds, 2);
    EXPECT_THAT(snapshot.folders, IsEmpty());
    // With no root to measure, both storage records are absent, not present and empty.
    EXPECT_FALSE(snapshot.folderStorage);
    EXPECT_FALSE(snapshot.applicationStorage);
    EXPECT_THAT(snapshot.applications, SizeIs(1));
    EXPECT_THAT(snapshot.backgroundItems, SizeIs(1));
    // The duration covers the first progress call; the time is taken after the measurements.
    EXPECT_EQ(snapshot.captureDuration, 2);
    EXPECT_EQ(snapshot.timestamp, clock_.now().addingSeconds(-2));
    recordjson::expectRoundTrip(snapshot);
}

// The roots are given as bb, b, cc, .Trash and come out as b, bb, cc, .Trash. The trash shows
// under two names: its timing keeps the folder name ".Trash", while the progress text and the
// folder record say "Trash".
TEST_F(ProgressiveCaptureTest, RootsGoShortestPathFirstAndTheTrashIsAnnouncedAsTrash) {
    fixture_.file("bb/f", "12");
    fixture_.file("b/sub/f", "123");
    fixture_.file("cc/f", "1");
    fixture_.file("home/.Trash/old", "1234");
    auto& s = scanner();
    // Takes one sample per progress text, six in all: the inventory before the window opens, the
    // four roots inside it, and the saving text after it has closed.
    std::vector<bool> activeDuringRoots;
    onProgress_ = [&](const std::string&) { activeDuringRoots.push_back(s.isCaptureActive()); };
    const Snapshot snapshot = capture(options({fixture_.path("bb"), fixture_.path("b"),
                                               fixture_.path("cc"), fixture_.path("home/.Trash")}),
                                      &s);

    EXPECT_THAT(texts_, ElementsAre("Scanning Applications and Background Items…", "Scanning b…",
                                    "Scanning bb…", "Scanning cc…", "Scanning Trash…",
                                    "Saving Observation…"));
    EXPECT_THAT(timingNames(snapshot),
                ElementsAre("Applications and Background Inventory", "b", "bb", "cc", ".Trash"));
    EXPECT_THAT(timingsComplete(snapshot), ElementsAre(true, true, true, true, true));
    EXPECT_THAT(snapshot.coverage.issues, IsEmpty());
    ASSERT_TRUE(snapshot.folderStorage);
    ASSERT_THAT(*snapshot.folderStorage, SizeIs(4));
    EXPECT_EQ((*snapshot.folderStorage)[3].name, "Trash");
    EXPECT_THAT(folderPaths(snapshot),
                ElementsAre(fixture_.path("b"), fixture_.path("bb"), fixture_.path("cc"),
                            fixture_.path("home/.Trash")));
    // The 3 bytes lie in b/sub, so the total of a root includes its subfolders.
    EXPECT_EQ(snapshot.folders[0].bytes, 3);
    // No routed root: no bundle stage, yet the capture window opened and closed.
    EXPECT_FALSE(snapshot.applicationStorage);
    EXPECT_THAT(activeDuringRoots, ElementsAre(false, true, true, true, true, false));
    recordjson::expectRoundTrip(snapshot);
}

// The two advances after the inventory add up to the whole budget: 77.5 + 12.5 = 90 s. Had the 500
// s of the inventory counted, r1 would have had no time either.
TEST_F(ProgressiveCaptureTest, BudgetIsSharedFromTheEndOfTheInventory) {
    for (const char* name : {"r1", "r2", "r3"}) {
        fixture_.file(std::string(name) + "/f", "1");
    }
    // The inventory takes 500 s, which the budget does not count; then r1 leaves 12.5 s, r2
    // takes them and r3 finds nothing left.
    onProgress_ = [&](const std::string& text) {
        if (text == "Scanning Applications and Background Items…") {
            clock_.advance(500);
        } else if (text == "Scanning r1…") {
            clock_.advance(77.5);
        } else if (text == "Scanning r2…") {
            // Uses up the rest exactly, which pins the boundary: a root that ends with nothing
            // left counts as unfinished and gets no total.
            clock_.advance(12.5);
        }
    };
    const Snapshot snapshot =
        capture(options({fixture_.path("r1"), fixture_.path("r2"), fixture_.path("r3")}), nullptr);
    EXPECT_THAT(folderPaths(snapshot), ElementsAre(fixture_.path("r1")));
    EXPECT_THAT(snapshot.coverage.issues,
                ElementsAre("Storage · r2" + spentBudget, "Storage · r3" + spentBudget));
    EXPECT_THAT(timingsComplete(snapshot), ElementsAre(true, true, false, false));
    // The inventory, three roots and the saving text make five, so r3 is still announced although
    // no time is left for it.
    EXPECT_THAT(texts_, SizeIs(5));
}

// The same two folders are captured twice. Without a scanner they are walked like other storage
// roots and get a timing each; with one they share a single bundle stage and yield a size per
// bundle.
TEST_F(ProgressiveCaptureTest, ApplicationFoldersGoToTheBundleStageOnlyWithAScanner) {
    fixture_.bundle("other/Applications/Tool.app",
                    Dictionary{{"CFBundleIdentifier", "com.example.tool"}});
    const auto opts =
        options({fixture_.path("other/Applications"), fixture_.path("home/Applications")});

    const Snapshot walked = capture(opts, nullptr);
    EXPECT_THAT(timingNames(walked), ElementsAre("Applications and Background Inventory",
                                                 "Applications", "Applications"));
    EXPECT_THAT(walked.folders, SizeIs(2));
    // The notes are present but empty here, because the bundle note belongs to the bundle stage
    // alone.
    EXPECT_THAT(*walked.coverage.notes, IsEmpty());

    texts_.clear();
    const Snapshot routed = capture(opts, &scanner());
    EXPECT_THAT(texts_, ElementsAre("Scanning Applications and Background Items…",
                                    "Scanning Application Bundles…", "Saving Observation…"));
    EXPECT_THAT(timingNames(routed),
                ElementsAre("Applications and Background Inventory", "Application Bundle Sizes"));
    EXPECT_THAT(timingsComplete(routed), ElementsAre(true, true));
    ASSERT_TRUE(routed.applicationStorage);
    // Tool.app is recorded too, although options() names only home/Applications as an application
    // root: a bundle below a routed storage root counts as well.
    EXPECT_THAT(routed.applicationStorage->records, SizeIs(2));
    EXPECT_THAT(folderPaths(routed), ElementsAre(fixture_.path("home/Applications/Editor.app"),
                                                 fixture_.path("other/Applications/Tool.app")));
    // Comparing with false also demands that a value is set, since an empty optional does not
    // equal false. The item count, in contrast, has to be missing for a bundle.
    EXPECT_EQ(routed.folders[0].rollingMeasurement, false);
    EXPECT_FALSE(routed.folders[0].itemCount);
    EXPECT_THAT(*routed.coverage.notes, ElementsAre(bundleNote));
    EXPECT_THAT(routed.coverage.issues, IsEmpty());
    EXPECT_FALSE(routed.folderStorage);
}

TEST_F(ProgressiveCaptureTest, BundleStageGetsTheWholeSecondsLeft) {
    fixture_.file("r/f", "1");
    // 0.6 s are left for the bundles: they are called with 0 and none is measured.
    onProgress_ = [&](const std::string& text) {
        if (text == "Scanning r…") {
            // r finishes within the budget, as 89.4 is less than 90, so its timing is complete.
            // The remaining 0.6 s round down to 0 whole seconds.
            clock_.advance(89.4);
        }
    };
    const Snapshot snapshot =
        capture(options({fixture_.path("r"), fixture_.path("home/Applications")}), &scanner());
    ASSERT_TRUE(snapshot.applicationStorage);
    // The bundle keeps a record even when nothing was measured, and only its bytes are missing.
    // That record is the 1 in "0 of 1 app bundles".
    ASSERT_THAT(snapshot.applicationStorage->records, SizeIs(1));
    EXPECT_FALSE(snapshot.applicationStorage->records[0]->bytes);
    EXPECT_THAT(snapshot.coverage.issues,
                ElementsAre("Application storage: 0 of 1 app bundles have measurements matching "
                            "their observed metadata. Remaining measurements will be retried on "
                            "later checks; existing sizes are retained with their dates."));
    EXPECT_THAT(timingsComplete(snapshot), ElementsAre(true, true, false));
    EXPECT_THAT(*snapshot.coverage.notes, ElementsAre(bundleNote));
}

TEST_F(ProgressiveCaptureTest, DesktopEntriesAloneRecordNoBundleTotal) {
    fixture_.file("share/applications/editor.desktop",
                  "[Desktop Entry]\nType=Application\nName=Editor\nExec=editor\n");
    // The same folder is the application root and the storage root. It is routed to the bundle
    // stage, whose timing appears, but an application known by a desktop entry is no bundle to be
    // sized.
    const ObservationOptions entriesOnly = ObservationOptions::make(
        std::vector<std::string>{fixture_.path("share/applications")},
        std::vector<ObservationOptions::BackgroundRoot>{}, {fixture_.path("share/applications")});
    const Snapshot snapshot = capture(entriesOnly, &scanner());
    ASSERT_THAT(snapshot.applications, SizeIs(1));
    EXPECT_FALSE(snapshot.applicationStorage);
    // The notes may be absent altogether, so an empty list stands in for them before the search.
    EXPECT_THAT(snapshot.coverage.notes.value_or(std::vector<std::string>{}),
                ::testing::Not(::testing::Contains(bundleNote)));
    EXPECT_THAT(timingNames(snapshot), ::testing::Contains("Application Bundle Sizes"));
}

TEST_F(ProgressiveCaptureTest, CancelledCaptureStillRunsTheBundleStageAndClosesTheWindow) {
    fixture_.file("r/f", "1");
    std::stop_source stop;
    // The stop is requested before the capture starts, so every stage sees it from its first
    // moment. The stages are still announced and timed in their usual order.
    stop.request_stop();
    auto& s = scanner();
    const Snapshot snapshot = capture(
        options({fixture_.path("r"), fixture_.path("home/Applications")}), &s, stop.get_token());
    EXPECT_THAT(texts_, ElementsAre("Scanning Applications and Background Items…", "Scanning r…",
                                    "Scanning Application Bundles…", "Saving Observation…"));
    EXPECT_THAT(snapshot.coverage.issues, ::testing::Contains("Storage · r" + spentBudget));
    EXPECT_THAT(timingNames(snapshot), ElementsAre("Applications and Background Inventory", "r",
                                                   "Application Bundle Sizes"));
    // The stopped inventory found no bundle: no bundle total is recorded, rather than a total
    // of nothing.
    EXPECT_FALSE(snapshot.applicationStorage);
    EXPECT_FALSE(s.isCaptureActive());
}

TEST_F(ProgressiveCaptureTest, ScannerFailuresBecomeIssuesAndTheCaptureGoesOn) {
    fixture_.file("cache-fails/f", "1");
    fixture_.file("missing-child/sub/f", "1");
    // Only the subfolder refuses to open. The root itself can be listed, so the issue can count
    // its children: 0 of 1 measured.
    tree_.failOpen(fixture_.path("missing-child/sub"), EACCES);
    fixture_.file("not-a-folder", "x");
    // The file has to exist so that the read failure set up further down has something to hit. Its
    // empty object is accepted as a cache: the first capture reports no unreadable measurements.
    fixture_.file("data/storage-measurements.json", "{}");
    FaultyFiles faulty;
    auto& s = scanner(faulty);

    // A child that cannot be measured leaves the root without a total.
    Snapshot snapshot =
        capture(options({fixture_.path("missing-child"), fixture_.path("not-a-folder")}), &s);
    // The issues follow the order of the walks, shortest path first: "not-a-folder" has 12
    // characters and "missing-child" has 13.
    EXPECT_THAT(snapshot.coverage.issues,
                ElementsAre("Storage · not-a-folder: " +
                                std::string(toRaw(StorageMeasurementFailure::unavailable)) +
                                " Earlier sizes are preserved; no partial total is compared.",
                            "Storage · missing-child: 0 of 1 child folders measured. Completed "
                            "measurements are retained; unfinished work continues on later "
                            "checks."));
    EXPECT_THAT(*snapshot.folderStorage, SizeIs(1));
    EXPECT_THAT(snapshot.folders, IsEmpty());

    // A scanner whose cache cannot be read fails every collection.
    faulty.failPath("read", "storage-measurements.json", EIO);
    auto& failing = scanner(faulty);
    snapshot = capture(options({fixture_.path("cache-fails"), fixture_.path("home/Applications")}),
                       &failing);
    ASSERT_THAT(snapshot.coverage.issues, SizeIs(2));
    EXPECT_EQ(snapshot.coverage.issues[0],
              "Storage · cache-fails: Could not completely read or save this folder. Earlier "
              "sizes are preserved; no partial total is compared.");
    EXPECT_THAT(snapshot.coverage.issues[1],
                ::testing::StartsWith("Application size history could not be read or saved. "
                                      "Existing data was preserved. "));
    // Something must follow the fixed sentences, namely the reason of the failure. Its wording is
    // left open, so only the length is compared.
    EXPECT_GT(snapshot.coverage.issues[1].size(),
              std::string("Application size history could not be read or saved. Existing data "
                          "was preserved. ")
                  .size());
    EXPECT_FALSE(snapshot.applicationStorage);
    EXPECT_FALSE(snapshot.folderStorage);
    EXPECT_THAT(timingsComplete(snapshot), ElementsAre(true, false, false));
    // Both collections failed, yet the capture window was closed again. A window left open would
    // outlast the capture.
    EXPECT_FALSE(failing.isCaptureActive());
}

TEST_F(ProgressiveCaptureTest, AMeasurementCacheKeptAsideIsReportedOnce) {
    fixture_.file("r/f", "1");
    fixture_.file("data/storage-measurements.json", "{ not measurements");
    auto& s = scanner();
    Snapshot snapshot = capture(options({fixture_.path("r")}), &s);
    // The name is dereferenced just below, so the test has to end here if no file was kept aside.
    ASSERT_TRUE(s.keptUnreadableCache());
    EXPECT_THAT(snapshot.coverage.issues,
                ::testing::Contains("Earlier storage measurements couldn’t be read. They were "
                                    "kept as “" +
                                    *s.keptUnreadableCache() + "” and measuring started again."));
    // Uses the same scanner again, which still knows the name of the kept file. The message must
    // come from the event and not from that name being set.
    snapshot = capture(options({fixture_.path("r")}), &s);
    EXPECT_THAT(snapshot.coverage.issues,
                ::testing::Each(::testing::Not(::testing::HasSubstr("couldn’t be read"))));
}

TEST_F(ProgressiveCaptureTest, TotalWithChildrenAwaitingRefreshIsKeptWithAnIssue) {
    fixture_.file("r/sub/f", "12345");
    auto& s = scanner();
    // Only the effect on the scanner matters: it now holds a measurement of 5 bytes for r/sub,
    // which the second capture falls back on.
    capture(options({fixture_.path("r")}), &s);

    // The child changed and cannot be measured now: its earlier size still makes the total.
    fixture_.touch("r/sub", 1'500'000'000);
    tree_.failOpen(fixture_.path("r/sub"), EACCES);
    const Snapshot snapshot = capture(options({fixture_.path("r")}), &s);
    ASSERT_THAT(snapshot.folders, SizeIs(1));
    EXPECT_EQ(snapshot.folders[0].bytes, 5);
    EXPECT_THAT(snapshot.coverage.issues,
                ElementsAre("Storage · r: Some child-folder sizes are awaiting refresh. The "
                            "displayed total retains their earlier dated measurements."));
}

// Without a scanner there is no earlier size to keep and no count of children. One unreadable
// subfolder costs the root its total, and the issue ends with the missing comparison instead of
// preserved sizes.
TEST_F(ProgressiveCaptureTest, WalkWithoutScannerReportsItsFailure) {
    fixture_.file("r/sub/f", "1");
    tree_.failOpen(fixture_.path("r/sub"), EACCES);
    const Snapshot snapshot = capture(options({fixture_.path("r")}), nullptr);
    EXPECT_THAT(
        snapshot.coverage.issues,
        ElementsAre("Storage · r: " + std::string(toRaw(StorageMeasurementFailure::unreadable)) +
                    " No size comparison was made."));
    EXPECT_THAT(timingsComplete(snapshot), ElementsAre(true, false));
}

// The storage roots on walks of their own, waited for on a clock the test moves; the folder
// "held" does not answer until the test releases it.
class WalkedCaptureTest : public ProgressiveCaptureTest {
protected:
    WalkedCaptureTest() {
        fixture_.file("held/f", "1234");
        fixture_.file("answering/f", "12");
        // Replaces the tree the base constructor set. The scanner needs held_ as well, and
        // scanner() would give it tree_, so this fixture builds its own.
        machine_.tree = &held_;
        machine_.walks = &walks_;
        walkScanner_ = std::make_unique<ComponentStorageScanner>(
            fixture_.path("data/storage-measurements.json"), 1'000'000, clock_, FileSystem::real(),
            held_);
    }
    ~WalkedCaptureTest() override {
        // A held walk still uses the members of this fixture, so it has to end before they are
        // destroyed. Releasing comes first, since waiting for a walk that is still held would not
        // return. This also covers a test that stopped early.
        held_.release();
        walks_.waitUntilNoneInFlight();
    }

    ObservationOptions roots() {
        // Given in this order, but "held" is the shorter path and goes first. The capture
        // therefore has to get past the held folder before it reaches the answering one.
        return options({fixture_.path("answering"), fixture_.path("held")});
    }

    HeldFolderTree held_{fixture_.path("held")};
    // Separate from clock_: the waits for walks run on this one, whose start is the time the issue
    // gives for the held walk. It is declared before walks_, which is built on it.
    SteppedClock waits_{Date(700'000'000)};
    FolderWalks walks_{waits_};
    std::unique_ptr<ComponentStorageScanner> walkScanner_;
};

TEST_F(WalkedCaptureTest, AFolderThatDoesNotAnswerIsNamedAndNotWalkedAgainUntilItReturns) {
    const std::string named = "Storage · held: " + FolderWalks::notAnswering(Date(700'000'000)) +
                              ". Earlier sizes are preserved; no partial total is compared.";
    // The held folder's wait ends at its budget and grace; the capture goes on without it.
    auto first =
        std::async(std::launch::async, [&] { return capture(roots(), walkScanner_.get()); });
    held_.waitForArrivals(1);
    // The clock may move only once the capture is waiting. If it moved earlier, the deadline could
    // be set from the later time and first.get() would hang.
    waits_.waitForSleeps(1);
    waits_.advance(SystemObserver::perRootSeconds + SystemObserver::walkGraceSeconds);
    // Also the point from which texts_ may be read here, as the other thread has finished writing
    // it.
    const Snapshot one = first.get();
    EXPECT_THAT(one.coverage.issues, ElementsAre(named));
    EXPECT_THAT(folderPaths(one), ElementsAre(fixture_.path("answering")));
    EXPECT_THAT(timingNames(one),
                ElementsAre("Applications and Background Inventory", "held", "answering"));
    EXPECT_THAT(timingsComplete(one), ElementsAre(true, false, true));
    EXPECT_THAT(texts_, ::testing::Contains("held is not answering…"))
        << "the wait says which folder holds the capture up before it ends";

    // Later captures name it at once, with the time its walk began, and never walk it again.
    waits_.advance(3600);
    for (int capture = 0; capture < 3; ++capture) {
        // The loop variable hides the method of the same name, hence this->. These captures run on
        // the test's own thread with nobody moving the clock, so a new wait for the held folder
        // would hang the test.
        const Snapshot later = this->capture(roots(), walkScanner_.get());
        EXPECT_THAT(later.coverage.issues, ElementsAre(named));
        EXPECT_THAT(folderPaths(later), ElementsAre(fixture_.path("answering")));
    }
    // Four captures so far, but a single arrival and a single walk in flight: the later ones
    // started nothing new on the held folder.
    EXPECT_EQ(held_.arrivals(), 1);
    EXPECT_EQ(walks_.inFlight(), 1u);

    // Once its walk has returned, the folder is measured again.
    held_.release();
    // Releasing only lets the walk go on. A capture begun before it has returned could still find
    // it in flight and name the folder again.
    walks_.waitUntilNoneInFlight();
    const Snapshot answered = capture(roots(), walkScanner_.get());
    EXPECT_THAT(answered.coverage.issues, IsEmpty());
    EXPECT_THAT(folderPaths(answered),
                ElementsAre(fixture_.path("held"), fixture_.path("answering")));
}

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune
