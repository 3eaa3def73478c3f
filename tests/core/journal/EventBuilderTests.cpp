/*
 * Feeds hand-made pairs of snapshots to EventBuilder::build and checks the journal events that
 * come back: their wording, identifiers, order and merging. The fixture holds an earlier snapshot,
 * from, and a later one, to; a test fills in one or both, calls the no-argument build(), and
 * compares the result field by field or with an event started by expected(). Event ids end in the
 * index of the change they came from, so comparing ids also pins the order of changes and the gaps
 * that merging leaves. Most tests look at one rule or family of changes, and the last puts many
 * kinds into one pair and compares the events whole.
 */
#include "core/journal/EventBuilder.h"

#include "ChangeDetectionFixtures.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kestrune {
namespace {
namespace KESTRUNE_THIS_FILE {

using fixtures::agent;
using fixtures::app;
using fixtures::folder;

// Moments in the tests are written as offsets in seconds from this value, so only the differences
// matter.
constexpr double start = 700'000'000;

// GoogleTest constructs a new fixture for each test, so a test may change the snapshots freely
// without affecting the next one.
class EventBuilderTest : public fixtures::EnglishLocale {
protected:
    Snapshot from = fixtures::snapshot(fixtures::fromID, start);
    // The later capture lies 1800 seconds after the earlier one, well inside the 3600-second
    // window in which launch items join their application. Tests of that window replace this
    // timestamp.
    Snapshot to = fixtures::snapshot(fixtures::toID, start + 1800);

    // Joins the two snapshot ids and the index of the change within the pair. The index is not the
    // position in the event list: once a change has been merged into another event, later events
    // keep their higher numbers.
    static std::string id(int index) {
        return std::string(fixtures::fromID) + "-" + fixtures::toID + "-" + std::to_string(index);
    }

    // The event as every kind starts it.
    Event expected(int index, std::vector<Change> changes) const {
        Event event;
        event.id = id(index);
        // Both times are read from the snapshots at the moment of the call. Folder events with
        // their own measuredAt need these two fields overwritten afterwards. Category and
        // importance are left at the defaults of Event, so callers set them only where a kind
        // differs.
        event.timestamp = to.timestamp;
        event.intervalStart = from.timestamp;
        event.changes = std::move(changes);
        return event;
    }

    std::vector<Event> build() const { return EventBuilder::build(from, to); }
};

// Makes a record for a successful measurement: bytes is set, and measuredItem equals item, so the
// size belongs to the application it is filed under. A test that needs an unusable record clears
// or alters one of these fields.
StorageMeasurementRecord measured(const Application& application, std::int64_t bytes) {
    StorageMeasurementRecord record;
    record.item = StorageMeasurementItem::application(application);
    record.bytes = bytes;
    record.measuredAt = Date(start - 100);
    record.measuredItem = record.item;
    record.attempts = 0;
    return record;
}

// An agent whose executable lies inside `owner`'s bundle.
BackgroundItem helperOf(const Application& owner, const std::string& identifier) {
    // Merging needs all of the next three properties together: a program path below the owner's
    // bundle, the owner's bundle ID, and the inside-bundle association. The path is copied from
    // owner here, so any change to owner.path has to come before this call.
    BackgroundItem item = agent(identifier, owner.path + "/Contents/MacOS/helper");
    item.associatedAppID = owner.bundleID;
    item.association = EventBuilder::insideBundleAssociation;
    return item;
}

// Reducing events to their ids lets one assertion check the count, the order and the change
// indexes, and keeps a failure message short.
std::vector<std::string> ids(const std::vector<Event>& events) {
    std::vector<std::string> result;
    for (const Event& event : events) {
        result.push_back(event.id);
    }
    return result;
}

TEST_F(EventBuilderTest, NoDifferencesNoEvents) {
    from.applications = {app("Tool")};
    to.applications = {app("Tool")};
    EXPECT_TRUE(build().empty());
}

TEST_F(EventBuilderTest, InstalledApplicationsInPathOrderWithTheirSizes) {
    const Application alpha = app("Alpha", "1.2");
    const Application beta = app("Beta");
    const Application gamma = app("Gamma");
    // Listed out of order on purpose: the first event must still be Alpha's, because changes are
    // numbered in path order and not in input order.
    to.applications = {gamma, alpha, beta};
    // The earlier snapshot has a size for Alpha although its application list is empty. The size
    // is still expected as applicationSizeBefore, so the storage report is searched independently
    // of the application list.
    from.applicationStorage = StorageMeasurementReport{{measured(alpha, 10)}, Date(start)};
    to.applicationStorage =
        StorageMeasurementReport{{measured(beta, 20), measured(alpha, 30)}, Date(start)};

    const std::vector<Event> events = build();

    EXPECT_EQ(ids(events), (std::vector<std::string>{id(0), id(1), id(2)}));
    Event first = expected(0, {Change::applicationInstalled(alpha)});
    first.title = "Alpha Installed";
    first.subtitle = "1.2";
    first.path = alpha.path;
    first.identifier = first.appID = alpha.bundleID;
    first.symbol = "plus.app";
    first.applicationSizeBefore = measured(alpha, 10);
    first.applicationSizeAfter = measured(alpha, 30);
    // Stops here if nothing was built, since reading events[0] from an empty vector is undefined
    // behaviour.
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events[0], first);
    // Spells the id out in full. The other checks go through id(), which would hide a change of
    // format made in both places.
    EXPECT_EQ(events[0].id, "00000000-0000-4000-8000-00000000000A-"
                            "00000000-0000-4000-8000-00000000000B-0");
}

TEST_F(EventBuilderTest, AnotherApplicationAtThePathIsARemovalThenAnInstallation) {
    const Application old = app("Tool", "1.0", "1", "com.old.tool");
    // Same path, different bundle ID. The builder must not treat this as an update from 1.0 to
    // 3.0; identity comes from the bundle ID as well as the path.
    Application replacement = app("Tool", "3.0", "1", "com.new.tool");
    replacement.name = "New Tool";
    from.applications = {old};
    to.applications = {replacement};

    const std::vector<Event> events = build();

    ASSERT_EQ(events.size(), 2u);
    // For two changes at one path the removal comes first, taking index 0, and the installation
    // takes index 1. Each title uses the name from its own snapshot.
    EXPECT_EQ(events[0].title, "Tool Removed");
    EXPECT_EQ(events[0].subtitle, "Previously 1.0");
    EXPECT_EQ(events[0].symbol, "minus.circle");
    EXPECT_EQ(events[1].title, "New Tool Installed");
    EXPECT_EQ(events[1].id, id(1));
}

TEST_F(EventBuilderTest, RemovedApplicationNamesItsLastMeasuredSize) {
    const Application tool = app("Tool", "2.3");
    from.applications = {tool};
    StorageMeasurementRecord unmeasured = measured(tool, 0);
    // A record without bytes stands for an item that is listed but has no size. It has to be
    // passed over, not shown as zero.
    unmeasured.bytes.reset();
    StorageMeasurementRecord otherApplication = measured(tool, 999);
    // Here item still names the tool, but measuredItem names another application, so the 999 bytes
    // were measured on something else and must not be shown for the tool.
    otherApplication.measuredItem->edit().identifier = "com.other";

    struct RemovalCase {
        const char* situation;
        std::vector<StorageMeasurementRecord> records;
        std::string subtitle;
        std::optional<StorageMeasurementRecord> removedSize;
    };
    const std::vector<RemovalCase> cases = {
        {"measured",
         {measured(tool, 150'000'000)},
         "Previously 2.3 · Last measured size: 150 MB",
         measured(tool, 150'000'000)},
        {"the first record with a size of the same application counts",
         {unmeasured, otherApplication, measured(tool, 2'000)},
         "Previously 2.3 · Last measured size: 2 KB",
         measured(tool, 2'000)},
        {"never measured", {unmeasured}, "Previously 2.3", std::nullopt},
    };
    // Each case replaces only the earlier storage report; the removed application stays the same.
    // In the second case the first record has no size and the second belongs to com.other, so the
    // third is chosen and 2'000 bytes read as 2 KB, because units are decimal.
    for (const RemovalCase& c : cases) {
        SCOPED_TRACE(c.situation);
        from.applicationStorage = StorageMeasurementReport{sharedEach(c.records), Date(start)};
        const std::vector<Event> events = build();
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].subtitle, c.subtitle);
        // With no usable record this field stays empty and the subtitle drops its size part,
        // leaving just the previous version.
        EXPECT_EQ(events[0].removedApplicationSize, c.removedSize);
    }
}

TEST_F(EventBuilderTest, UpdateSubtitleNamesTheBuildWhenTheVersionStayed) {
    from.applications = {app("Tool", "1.0", "7"), app("Other", "1.0", "7")};
    // Tool keeps version 1.0 and only its build moves from 7 to 8, so the build has to be named or
    // both sides would look alike. Other changes version and build, and there the version alone is
    // shown.
    to.applications = {app("Tool", "1.0", "8"), app("Other", "1.1", "9")};

    const std::vector<Event> events = build();

    ASSERT_EQ(events.size(), 2u);
    // Other comes first although it is listed second, again because of path order.
    EXPECT_EQ(events[0].title, "Other Updated");
    EXPECT_EQ(events[0].subtitle, "1.0 → 1.1");
    EXPECT_EQ(events[1].subtitle, "Build 7 → 8");
    EXPECT_EQ(events[1].symbol, "arrow.triangle.2.circlepath");
}

TEST_F(EventBuilderTest, VersionsAreShownWithoutTheirDebianEpoch) {
    from.applications = {app("Magick", "8:6.9.11.60+dfsg", "1"), app("Epoch", "1:2.0", "1"),
                         app("Gone", "2:1.4", "")};
    to.applications = {app("Magick", "8:6.9.12.98+dfsg", "1"), app("Epoch", "2:2.0", "1"),
                       app("New", "3:0.9", "")};

    // Keyed by title so that the checks do not depend on event order. A title that was never built
    // yields an empty string, and the comparison then fails.
    std::map<std::string, std::string> subtitles;
    for (const Event& event : build()) {
        subtitles[event.title] = event.subtitle;
    }
    EXPECT_EQ(subtitles["Magick Updated"], "6.9.11.60+dfsg → 6.9.12.98+dfsg");
    EXPECT_EQ(subtitles["Epoch Updated"], "1:2.0 → 2:2.0") << "only the epoch changed";
    EXPECT_EQ(subtitles["New Installed"], "0.9");
    EXPECT_EQ(subtitles["Gone Removed"], "Previously 1.4");
}

TEST_F(EventBuilderTest, InBundleLaunchItemsJoinTheirApplicationWithinTheWindow) {
    const Application tool = app("Tool");
    const BackgroundItem helper = helperOf(tool, "com.example.Tool.helper");
    to.applications = {tool};
    to.backgroundItems = {helper};

    struct WindowCase {
        double secondsApart;
        std::size_t events;
    };
    // The window includes its end: exactly 3600 seconds between the snapshots still merges, and
    // 3601 gives two events.
    for (const WindowCase& c : {WindowCase{3600, 1}, WindowCase{3601, 2}}) {
        SCOPED_TRACE(c.secondsApart);
        to.timestamp = Date(start + c.secondsApart);
        const std::vector<Event> events = build();
        ASSERT_EQ(events.size(), c.events);
        EXPECT_EQ(events[0].title, "Tool Installed");
        // The application event keeps index 0 in both cases, since merging adds to it and does not
        // renumber it.
        EXPECT_EQ(events[0].id, id(0));
        if (c.events == 1) {
            // The application's own change stays first and the launch item's is appended after it.
            EXPECT_EQ(events[0].changes, (std::vector<Change>{Change::applicationInstalled(tool),
                                                              Change::backgroundAdded(helper)}));
        } else {
            // An unmerged item still finds its owner through the bundle ID, so the owner's name
            // leads the title.
            EXPECT_EQ(events[1].title, "Tool: New Background Item");
        }
    }
}

TEST_F(EventBuilderTest, MergedItemsLeaveGapsInTheIndexes) {
    const Application tool = app("Tool");
    const Application updated = app("Zed", "2.0");
    from.applications = {app("Zed", "1.0")};
    to.applications = {tool, updated};
    // Changes are numbered before merging: 0 Tool installed, 1 Zed updated, 2 and 3 the two
    // helpers, 4 the unrelated agent. Change 2 joins 0 and change 3 joins 1, so the ids that
    // remain are 0, 1 and 4.
    to.backgroundItems = {helperOf(tool, "a.tool.helper"), helperOf(updated, "b.zed.helper"),
                          agent("c.unrelated")};

    const std::vector<Event> events = build();

    EXPECT_EQ(ids(events), (std::vector<std::string>{id(0), id(1), id(4)}));
    ASSERT_EQ(events.size(), 3u);
    // An update takes in a new helper just as an installation does, so this event holds two
    // changes.
    EXPECT_EQ(events[1].title, "Zed Updated");
    EXPECT_EQ(events[1].changes.size(), 2u);
}

TEST_F(EventBuilderTest, OnlyMatchingAdditionsAreMerged) {
    const Application tool = app("Tool");
    // Each of these four items starts as a mergeable helper and breaks one condition, so a failure
    // shows which check was lost.
    BackgroundItem otherAssociation = helperOf(tool, "a");
    otherAssociation.association = "Possible association based on bundle identifier";
    BackgroundItem otherApp = helperOf(tool, "b");
    otherApp.associatedAppID = "com.example.Other";
    BackgroundItem besideBundle = helperOf(tool, "c");
    // The program path begins with the bundle path as plain text but goes on with 2 instead of a
    // slash. A bare prefix comparison would wrongly place it inside the bundle.
    besideBundle.program = tool.path + "2/helper";
    BackgroundItem noProgram = helperOf(tool, "d");
    noProgram.program.reset();
    to.applications = {tool};
    to.backgroundItems = {otherAssociation, otherApp, besideBundle, noProgram};

    const std::vector<Event> events = build();

    // One installation and four separate additions: nothing was merged.
    ASSERT_EQ(events.size(), 5u);
    EXPECT_EQ(events[0].changes.size(), 1u);
}

TEST_F(EventBuilderTest, BackgroundEvents) {
    const Application owner = app("Sync");
    // No inside-bundle association is set here, and the owner is known only by its bundle ID.
    BackgroundItem owned = agent("com.example.Sync.agent");
    owned.associatedAppID = owner.bundleID;
    BackgroundItem unknownOwner = agent("com.example.orphan");
    unknownOwner.associatedAppID = "com.example.gone";
    BackgroundItem daemon = agent("com.example.daemon");
    daemon.kind = BackgroundItem::Kind::daemon;
    from.applications = {owner}; // the owner is looked up in the earlier snapshot too
    from.backgroundItems = {daemon};
    to.backgroundItems = {owned, unknownOwner};

    const std::vector<Event> events = build();

    // The owner's removal, then the items in path order: "S" sorts before "d" and "o".
    ASSERT_EQ(events.size(), 4u);
    // Index 0 belongs to the removal of Sync, which is in the earlier snapshot only.
    Event added = expected(1, {Change::backgroundAdded(owned)});
    added.title = "Sync: New Background Item";
    added.subtitle = "LaunchAgent · com.example.Sync.agent";
    added.category = EventCategory::background;
    added.path = owned.path;
    added.identifier = owned.identifier;
    added.appID = owner.bundleID;
    added.symbol = "gearshape.2";
    EXPECT_EQ(events[1], added);
    EXPECT_EQ(events[2].title, "Background Item Removed");
    EXPECT_EQ(events[2].subtitle, "LaunchDaemon · com.example.daemon");
    // Removing a background item is routine, whereas additions keep the default importance.
    EXPECT_EQ(events[2].importance, Importance::routine);
    EXPECT_EQ(events[2].appID, std::nullopt);
    EXPECT_EQ(events[3].title, "New Background Item");
    // No snapshot holds this application, so the title names no owner, yet the recorded ID is
    // still passed on in the event.
    EXPECT_EQ(events[3].appID, "com.example.gone");
}

TEST_F(EventBuilderTest, FolderEvents) {
    // The total stays at 4 GB while 600 MB moves from Caches to Mail. An event is still expected,
    // because the parts changed even though the sum did not.
    FolderSize library = folder("/home/me/Library", 4'000'000'000,
                                {{"Caches", 2'000'000'000}, {"Mail", 2'000'000'000}});
    library.measuredAt = Date(start - 500);
    FolderSize libraryLater = folder("/home/me/Library", 4'000'000'000,
                                     {{"Caches", 1'400'000'000}, {"Mail", 2'600'000'000}});
    libraryLater.measuredAt = Date(start + 1700);
    const FolderSize movies =
        folder("/home/me/Movies", 5'000'000'000,
               {{"Files in folder", 1'000'000'000}, {"Clips", 4'000'000'000}});
    const FolderSize moviesLater =
        folder("/home/me/Movies", 2'000'000'000,
               {{"Files in folder", 1'000'000'000}, {"Clips", 1'000'000'000}});
    const FolderSize music = folder("/home/me/Music", 1'000'000'000);
    const FolderSize musicLater = folder("/home/me/Music", 3'500'000'000);
    from.folders = {library, movies, music};
    to.folders = {libraryLater, moviesLater, musicLater};

    const std::vector<Event> events = build();

    ASSERT_EQ(events.size(), 3u);
    Event contents = expected(0, {Change::folderSizeChanged(library, libraryLater)});
    contents.title = "Library Contents Changed";
    // Parts that moved are listed with their signs and the net total follows, here zero. The minus
    // is the typographic sign and not a hyphen, so a comparison with an ASCII hyphen fails.
    contents.subtitle = "Caches −600 MB · Mail +600 MB · Net +Zero KB";
    contents.category = EventCategory::storage;
    contents.path = "/home/me/Library";
    contents.symbol = "folder";
    // A folder's own measurement times replace the snapshot times, because its size may have been
    // read earlier or later than the capture.
    contents.intervalStart = Date(start - 500);
    contents.timestamp = Date(start + 1700);
    EXPECT_EQ(events[0], contents);

    EXPECT_EQ(events[1].title, "Movies Shrank in Size");
    // Clips alone explains the whole 3 GB loss. Files in folder stayed at 1 GB and is not
    // mentioned.
    EXPECT_EQ(events[1].subtitle, "−3 GB · Clips −3 GB");
    EXPECT_EQ(events[1].importance, Importance::routine);
    // No measuredAt is set for Movies, so the event falls back to the time of the later snapshot.
    EXPECT_EQ(events[1].timestamp, to.timestamp);

    EXPECT_EQ(events[2].title, "Music Grew in Size");
    EXPECT_EQ(events[2].subtitle, "+2.5 GB"); // no breakdown to explain it
    EXPECT_EQ(events[2].importance, Importance::prominent);
}

TEST_F(EventBuilderTest, EmptiedTrashCountsItsItems) {
    // Runs with 1 and 12 to cover both the singular and the plural wording.
    for (const std::int64_t count : {1, 12}) {
        SCOPED_TRACE(count);
        FolderSize full = folder("/home/me/.Trash", 300'000'000);
        full.itemCount = count;
        FolderSize empty = folder("/home/me/.Trash", 0);
        empty.itemCount = 0;
        FolderSize rollingEmpty = empty;
        // Marks only the later measurement as rolling. The title stays, but the subtitle then
        // gives neither the old size nor the words Observed empty.
        rollingEmpty.rollingMeasurement = true;
        const std::string items = count == 1 ? "1 item" : "12 items";

        from.folders = {full};
        to.folders = {empty};
        std::vector<Event> events = build();
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].title, "Trash Is Now Empty");
        EXPECT_EQ(events[0].subtitle, "Previously " + items + " · 300 MB · Observed empty");
        EXPECT_EQ(events[0].symbol, "trash");
        // Emptying the trash is prominent, although an ordinary folder that shrinks is routine.
        EXPECT_EQ(events[0].importance, Importance::prominent);

        to.folders = {rollingEmpty};
        events = build();
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].title, "Trash Is Now Empty");
        EXPECT_EQ(events[0].subtitle, "Previously " + items + " · Previous size unavailable");
        EXPECT_EQ(events[0].path, "/home/me/.Trash");
        EXPECT_EQ(events[0].category, EventCategory::storage);
    }
}

TEST_F(EventBuilderTest, FreeSpaceEvents) {
    VolumeContext data;
    data.name = "Data";
    from.volumeContext = data;
    // Both snapshots carry the same volume ID, so their free space describes one volume and can be
    // compared.
    from.volumeID = to.volumeID = "V";

    from.freeBytes = 126'000'000'000;
    to.freeBytes = 120'000'000'000;
    std::vector<Event> events = build();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].title, "Less Space Available");
    EXPECT_EQ(events[0].subtitle, "Data · 6 GB decrease in free space · 120 GB remaining");
    // The later snapshot has no volume context yet, so name and context come from the earlier one.
    EXPECT_EQ(events[0].volumeContext, data); // from the earlier snapshot
    EXPECT_EQ(events[0].importance, Importance::prominent);
    EXPECT_EQ(events[0].symbol, "internaldrive");

    VolumeContext renamed = data;
    renamed.name = "Macintosh HD";
    to.volumeContext = renamed;
    // The earlier value is still 126 GB, so this is a gain of 6 GB. Now that the later snapshot
    // has a context of its own, its name wins over Data.
    to.freeBytes = 132'000'000'000;
    events = build();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].title, "Space Freed Up");
    EXPECT_EQ(events[0].subtitle, "Macintosh HD · 6 GB increase in free space · 132 GB remaining");
    // Gaining space is routine, while losing the same amount is prominent.
    EXPECT_EQ(events[0].importance, Importance::routine);
}

TEST_F(EventBuilderTest, ExtraSourceEventsKeepTheirStoredTitles) {
    using Kind = ObservedMetadata::Kind;
    const char* cellar = "/opt/homebrew/Cellar";
    const char* logs = "/home/me/Library/Logs/DiagnosticReports";
    const char* rc = "/home/me/.zshrc";
    const ObservedMetadata jq =
        ObservedMetadata::make(Kind::package, "/opt/homebrew/Cellar/jq", "jq", "1.7");
    const ObservedMetadata wget =
        ObservedMetadata::make(Kind::package, "/opt/homebrew/Cellar/wget", "wget", "1.24");
    ObservedMetadata wgetLater = wget;
    // The value is shown as stored, even when it lists two versions, which gives 1.24 → 1.24, 1.25
    // in the subtitle.
    wgetLater.value = "1.24, 1.25";
    const ObservedMetadata xz =
        ObservedMetadata::make(Kind::package, "/opt/homebrew/Cellar/xz", "xz", "5.4");
    const ObservedMetadata crash = ObservedMetadata::make(
        Kind::diagnostic, std::string(logs) + "/Tool.ips", "Tool.ips", "ips");
    const ObservedMetadata zshrc = ObservedMetadata::make(Kind::configuration, rc, ".zshrc", "aa");
    // The earlier reports for the logs and the configuration file are present but empty, so the
    // crash report and .zshrc count as new.
    from.additionalReports = std::vector<MetadataReport>{{cellar, {wget, xz}, true, std::nullopt},
                                                         {logs, {}, true, std::nullopt},
                                                         {rc, {}, true, std::nullopt}};
    to.additionalReports =
        std::vector<MetadataReport>{{cellar, {jq, wgetLater}, true, std::nullopt},
                                    {logs, {crash}, true, std::nullopt},
                                    {rc, {zshrc}, true, std::nullopt}};

    const std::vector<Event> events = build();

    struct Expected {
        std::string title;
        std::string subtitle;
        EventCategory category;
        std::string symbol;
        std::string path;
    };
    // The packages come in path order with the removed xz among them, and an absent side reads Not
    // present. For .zshrc the stored value aa is not shown; the subtitle only says that the
    // fingerprint changed.
    const std::vector<Expected> cases = {
        {"jq Installed", "Homebrew · 1.7", EventCategory::applications, "shippingbox", jq.path},
        {"wget Changed", "Homebrew · 1.24 → 1.24, 1.25", EventCategory::applications, "shippingbox",
         wget.path},
        {"xz Removed", "Homebrew · 5.4 → Not present", EventCategory::applications, "shippingbox",
         xz.path},
        {"New Diagnostic Report", "Tool.ips", EventCategory::system, "doc.text.magnifyingglass",
         crash.path},
        {".zshrc Created", "Selected configuration file · Content fingerprint changed",
         EventCategory::system, "doc.text", rc},
    };
    // Must stop on a mismatch, because the loop indexes both vectors by the same number.
    ASSERT_EQ(events.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].title);
        EXPECT_EQ(events[i].title, cases[i].title);
        EXPECT_EQ(events[i].subtitle, cases[i].subtitle);
        EXPECT_EQ(events[i].category, cases[i].category);
        EXPECT_EQ(events[i].symbol, cases[i].symbol);
        EXPECT_EQ(events[i].path, cases[i].path);
        EXPECT_EQ(events[i].appID, std::nullopt);
    }
}

// A half-hour between two captures of a lived-in computer, and every event it gives.
TEST_F(EventBuilderTest, ARealisticPairOfSnapshots) {
    const char* agents = "/Library/LaunchAgents";
    const char* daemons = "/Library/LaunchDaemons";
    for (Snapshot* s : {&from, &to}) {
        s->coverage.backgroundRoots = {agents, daemons};
        s->coverage.applicationRoots = {"/Applications", "/home/me/Applications"};
        s->volumeID = "0A81F3B1-51D9-3335-B3E3-169C3640360D";
    }
    // Broken.app was excluded from the earlier capture, so its presence in the later one does not
    // prove an installation. No event is expected for it.
    from.coverage.excludedPaths = std::set<std::string>{"/Applications/Broken.app"};

    const Application oldTool = app("OldTool", "2.3", "230", "com.example.oldtool");
    const Application safari = app("Safari", "17.1", "19616", "com.apple.Safari");
    const Application safariLater = app("Safari", "17.2", "19617", "com.apple.Safari");
    const Application xcode = app("Xcode", "15.0", "15A240d", "com.apple.dt.Xcode");
    Application broken = app("Broken", "1.0");
    Application zoom = app("Zoom", "5.17.0", "28375", "us.zoom.xos");
    zoom.path = "/Applications/zoom.us.app";
    from.applications = {xcode, safari, oldTool};
    to.applications = {zoom, xcode, safariLater, broken};
    from.applicationStorage = StorageMeasurementReport{
        {measured(oldTool, 150'000'000), measured(safari, 300'000'000)}, Date(start - 60)};
    to.applicationStorage = StorageMeasurementReport{
        {measured(safariLater, 310'000'000), measured(zoom, 400'000'000)}, Date(start + 1740)};

    BackgroundItem backup = agent("com.example.backup", "/usr/local/bin/backup");
    BackgroundItem backupLater = backup;
    backupLater.definitionFingerprints =
        std::map<std::string, std::string>{{"RunAtLoad", "aa"}, {"StartInterval", "cc"}};
    // Comes after zoom.path was changed, since the helper's program path is built from it.
    // Otherwise the updater would lie outside the bundle and would not join Zoom's event.
    BackgroundItem zoomUpdater = helperOf(zoom, "us.zoom.updater");
    BackgroundItem oldHelper = agent("com.old.helper", "/usr/libexec/oldhelper");
    // Placed under the daemons directory, the old helper sorts after both agents and so gets index
    // 5.
    oldHelper.path = std::string(daemons) + "/com.old.helper.plist";
    oldHelper.kind = BackgroundItem::Kind::daemon;
    from.backgroundItems = {oldHelper, backup};
    to.backgroundItems = {backupLater, zoomUpdater};

    const FolderSize downloads =
        folder("/home/me/Downloads", 10'000'000'000,
               {{"Files in folder", 2'000'000'000}, {"Movies", 8'000'000'000}});
    const FolderSize downloadsLater =
        folder("/home/me/Downloads", 12'500'000'000,
               {{"Files in folder", 2'500'000'000}, {"Movies", 10'000'000'000}});
    FolderSize library =
        folder("/home/me/Library", 40'000'000'000,
               {{"Application Support", 30'000'000'000}, {"Caches", 10'000'000'000}});
    library.measuredAt = Date(start - 600);
    FolderSize libraryLater =
        folder("/home/me/Library", 40'100'000'000,
               {{"Application Support", 30'800'000'000}, {"Caches", 9'300'000'000}});
    libraryLater.measuredAt = Date(start + 1740);
    FolderSize trash =
        folder("/home/me/.Trash", 3'000'000'000, {{"Files in folder", 3'000'000'000}});
    trash.itemCount = 12;
    FolderSize trashLater = folder("/home/me/.Trash", 0);
    trashLater.itemCount = 0;
    // The same folder goes into both snapshots, so like Xcode it gives no event.
    const FolderSize documents =
        folder("/home/me/Documents", 900'000'000, {{"Files in folder", 900'000'000}});
    from.folders = {downloads, library, trash, documents};
    to.folders = {downloadsLater, libraryLater, trashLater, documents};

    VolumeContext data;
    data.name = "Data";
    data.capacity = 494'000'000'000;
    data.fileSystem = "ext4";
    to.volumeContext = data;
    from.freeBytes = 126'000'000'000;
    to.freeBytes = 120'000'000'000;

    // Only the build differs, so the version alone would show the same text on both sides; the
    // subtitle therefore carries both.
    const OperatingSystemObservation os{"6.1.0", "6.1.0-18-amd64"};
    const OperatingSystemObservation osLater{"6.1.0", "6.1.0-21-amd64"};
    from.operatingSystem = os;
    to.operatingSystem = osLater;

    const ObservedMetadata wget = ObservedMetadata::make(
        ObservedMetadata::Kind::package, "/opt/homebrew/Cellar/wget", "wget", "1.24.5");
    ObservedMetadata wgetLater = wget;
    wgetLater.value = "1.25.0";
    from.additionalReports =
        std::vector<MetadataReport>{{"/opt/homebrew/Cellar", {wget}, true, std::nullopt}};
    to.additionalReports =
        std::vector<MetadataReport>{{"/opt/homebrew/Cellar", {wgetLater}, true, std::nullopt}};

    // Changes: 0 OldTool removed, 1 Safari updated, 2 Zoom installed, 3 backup changed,
    // 4 Zoom updater added (joins 2), 5 old helper removed, 6 Downloads, 7 Library, 8 Trash,
    // 9 free space, 10 operating system, 11 wget.
    std::vector<Event> want;
    {
        // The expected events follow in index order, and unchanged items use up no index.
        Event e = expected(0, {Change::applicationRemoved(oldTool)});
        e.title = "OldTool Removed";
        e.subtitle = "Previously 2.3 · Last measured size: 150 MB";
        e.path = oldTool.path;
        e.identifier = e.appID = oldTool.bundleID;
        e.symbol = "minus.circle";
        e.applicationSizeBefore = measured(oldTool, 150'000'000);
        e.removedApplicationSize = measured(oldTool, 150'000'000);
        want.push_back(e);
    }
    {
        Event e = expected(1, {Change::applicationUpdated(safari, safariLater)});
        e.title = "Safari Updated";
        e.subtitle = "17.1 → 17.2";
        e.path = safari.path;
        e.identifier = e.appID = "com.apple.Safari";
        e.symbol = "arrow.triangle.2.circlepath";
        e.applicationSizeBefore = measured(safari, 300'000'000);
        e.applicationSizeAfter = measured(safariLater, 310'000'000);
        want.push_back(e);
    }
    {
        // Takes change 4 as well as change 2, which is why no expected event has index 4.
        Event e =
            expected(2, {Change::applicationInstalled(zoom), Change::backgroundAdded(zoomUpdater)});
        e.title = "Zoom Installed";
        e.subtitle = "5.17.0";
        e.path = zoom.path;
        e.identifier = e.appID = "us.zoom.xos";
        e.symbol = "plus.app";
        e.applicationSizeAfter = measured(zoom, 400'000'000);
        want.push_back(e);
    }
    {
        Event e = expected(3, {Change::backgroundChanged(backup, backupLater)});
        e.title = "Background Item Changed";
        e.subtitle = "LaunchAgent · com.example.backup";
        e.category = EventCategory::background;
        e.path = backup.path;
        e.identifier = "com.example.backup";
        e.symbol = "gearshape.2";
        want.push_back(e);
    }
    {
        Event e = expected(5, {Change::backgroundRemoved(oldHelper)});
        e.title = "Background Item Removed";
        e.subtitle = "LaunchDaemon · com.old.helper";
        e.category = EventCategory::background;
        e.importance = Importance::routine;
        e.path = oldHelper.path;
        e.identifier = "com.old.helper";
        e.symbol = "gearshape.2";
        want.push_back(e);
    }
    {
        Event e = expected(6, {Change::folderSizeChanged(downloads, downloadsLater)});
        e.title = "Downloads Grew in Size";
        // Movies grew by 2 GB and Files in folder by 0.5 GB; the larger part alone is named beside
        // the total of 2.5 GB.
        e.subtitle = "+2.5 GB · Movies +2 GB";
        e.category = EventCategory::storage;
        e.path = downloads.path;
        e.symbol = "folder";
        want.push_back(e);
    }
    {
        Event e = expected(7, {Change::folderSizeChanged(library, libraryLater)});
        e.title = "Library Contents Changed";
        // The parts moved in opposite directions, 800 MB up and 700 MB down, which leaves a net
        // 100 MB. The title therefore speaks of contents, not of growth.
        e.subtitle = "Application Support +800 MB · Caches −700 MB · Net +100 MB";
        e.category = EventCategory::storage;
        e.path = library.path;
        e.symbol = "folder";
        // Library is the only folder here with its own measurement times, so it alone departs from
        // the snapshot interval.
        e.intervalStart = Date(start - 600);
        e.timestamp = Date(start + 1740);
        want.push_back(e);
    }
    {
        Event e = expected(8, {Change::folderSizeChanged(trash, trashLater)});
        e.title = "Trash Is Now Empty";
        e.subtitle = "Previously 12 items · 3 GB · Observed empty";
        e.category = EventCategory::storage;
        e.path = trash.path;
        e.symbol = "trash";
        want.push_back(e);
    }
    {
        Event e = expected(9, {Change::freeDiskSpaceChanged(126'000'000'000, 120'000'000'000)});
        e.title = "Less Space Available";
        e.subtitle = "Data · 6 GB decrease in free space · 120 GB remaining";
        e.category = EventCategory::storage;
        e.symbol = "internaldrive";
        e.volumeContext = data;
        want.push_back(e);
    }
    {
        Event e = expected(10, {Change::operatingSystemChanged(os, osLater)});
        e.title = "Linux Changed";
        e.subtitle = "Linux 6.1.0 (6.1.0-18-amd64) → Linux 6.1.0 (6.1.0-21-amd64)";
        e.category = EventCategory::system;
        e.symbol = "desktopcomputer";
        want.push_back(e);
    }
    {
        Event e = expected(11, {Change::metadataChanged(wget, wgetLater)});
        e.title = "wget Changed";
        e.subtitle = "Homebrew · 1.24.5 → 1.25.0";
        e.path = wget.path;
        e.symbol = "shippingbox";
        want.push_back(e);
    }

    const std::vector<Event> events = build();

    // Checked first and fatally: equal id lists guarantee equal lengths, so the loop below can
    // index both vectors.
    ASSERT_EQ(ids(events), ids(want));
    for (std::size_t i = 0; i < want.size(); ++i) {
        SCOPED_TRACE(want[i].title);
        EXPECT_EQ(events[i].title, want[i].title);
        EXPECT_EQ(events[i].subtitle, want[i].subtitle);
        // Compares whole events, which also covers changes, sizes, times and importance. The title
        // and subtitle are compared separately above so that a wording difference is easy to read
        // in the output.
        EXPECT_EQ(events[i], want[i]);
    }
    // Building again gives the same events.
    EXPECT_EQ(build(), events);
}

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune
