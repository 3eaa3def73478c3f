/*
 * Checks the comparison of two snapshots, which turns them into an ordered list of changes. Most
 * tests hand a table of edits to one runner, which starts from a fresh, nearly empty pair, applies
 * the edit and compares the complete result. Applications and background items are matched by path
 * and count only where both captures looked; folders, free space and the Trash have size
 * thresholds or item counts of their own. The last tests fix the order between kinds of change and
 * the behaviour at the limits of 64-bit sizes.
 */
#include "core/journal/DiffEngine.h"

#include "ChangeDetectionFixtures.h"
#include "core/platform/Checked.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace kestrune {
namespace {
namespace KESTRUNE_THIS_FILE {

using fixtures::agent;
using fixtures::app;
using fixtures::folder;

// Has coverage but no records, so a change in a result comes from what a case put in. A new object
// is made for each call, which keeps cases independent.
Snapshot earlier() {
    return fixtures::snapshot(fixtures::fromID, 1000);
}
Snapshot later() {
    return fixtures::snapshot(fixtures::toID, 2000);
}

// A pair of snapshots that a case edits, and the changes it expects.
struct DiffCase {
    const char* situation;
    // Receives both snapshots by reference and changes them in place. The edit runs immediately in
    // expectCases, while the records its lambda captured by reference still exist.
    std::function<void(Snapshot& before, Snapshot& after)> edit;
    std::vector<Change> expected;
};

// The result is compared as a whole list, so an extra change or a different order fails as surely
// as a missing one. An empty expected list means that nothing may be reported.
void expectCases(const std::vector<DiffCase>& cases) {
    for (const DiffCase& c : cases) {
        SCOPED_TRACE(c.situation);
        Snapshot before = earlier();
        Snapshot after = later();
        c.edit(before, after);
        EXPECT_EQ(DiffEngine::compare(before, after), c.expected);
    }
}

TEST(DiffEngineTest, TwoIdenticalSnapshotsHaveNoChanges) {
    Snapshot before = earlier();
    before.applications = {app("Tool")};
    before.backgroundItems = {agent("com.example.agent")};
    before.folders = {folder("/home/me/Downloads", 5'000'000'000, {{"a", 5'000'000'000}})};
    before.freeBytes = 1;
    before.volumeID = "V";
    before.operatingSystem = OperatingSystemObservation{"6.1.0", "6.1.0-18-amd64"};
    // Copied after all fields are filled in, so the two sides differ only in their id, which must
    // not count as a change.
    Snapshot after = before;
    after.id = fixtures::uuid(fixtures::toID);

    EXPECT_TRUE(DiffEngine::compare(before, after).empty());
}

TEST(DiffEngineTest, Applications) {
    const Application tool = app("Tool", "1.0", "7");
    Application sameBuildNewName = tool;
    // Neither a new name nor a new date makes an update; that needs a new version or build.
    sameBuildNewName.name = "Tool Pro";
    sameBuildNewName.modified = Date(5);
    Application newBuild = tool;
    newBuild.build = "8";
    Application newVersion = tool;
    newVersion.version = "1.1";
    // Keeps the path but not the bundle, so it stands for a different application and not for an
    // update of the first.
    Application otherBundle = tool;
    otherBundle.bundleID = "org.other.tool";
    Application atRoot = app("Root");
    atRoot.path = "/Applications";
    Application besideRoot = app("Beside");
    // Starts with the text "/Applications" without lying below that folder. A bare prefix test
    // would accept it; the match has to end at a path separator.
    besideRoot.path = "/ApplicationsX/Beside.app";

    expectCases({
        {"installed",
         [&](Snapshot&, Snapshot& a) { a.applications = {tool}; },
         {Change::applicationInstalled(tool)}},
        {"removed",
         [&](Snapshot& b, Snapshot&) { b.applications = {tool}; },
         {Change::applicationRemoved(tool)}},
        {"build changed, version kept",
         [&](Snapshot& b, Snapshot& a) {
             b.applications = {tool};
             a.applications = {newBuild};
         },
         {Change::applicationUpdated(tool, newBuild)}},
        {"version changed",
         [&](Snapshot& b, Snapshot& a) {
             b.applications = {tool};
             a.applications = {newVersion};
         },
         {Change::applicationUpdated(tool, newVersion)}},
        {"another application at the same path: removal, then installation",
         [&](Snapshot& b, Snapshot& a) {
             b.applications = {tool};
             a.applications = {otherBundle};
         },
         {Change::applicationRemoved(tool), Change::applicationInstalled(otherBundle)}},
        {"name or modified date alone",
         [&](Snapshot& b, Snapshot& a) {
             b.applications = {tool};
             a.applications = {sameBuildNewName};
         },
         {}},
        {"no root seen by both captures",
         [&](Snapshot& b, Snapshot& a) {
             // The captures share no root, so the installed application may have been there all
             // along and is not reported.
             b.coverage.applicationRoots = {"/Applications"};
             a.coverage.applicationRoots = {"/Users/me/Applications"};
             a.applications = {tool};
         },
         {}},
        {"a root seen only by the later capture",
         [&](Snapshot&, Snapshot& a) {
             // The earlier capture never looked in this root. The application found there is new
             // to the record but not provably new to the system.
             a.coverage.applicationRoots.insert("/opt/Applications");
             Application there = app("There");
             there.path = "/opt/Applications/There.app";
             a.applications = {there};
         },
         {}},
        {"a path equal to the root, or beside it, is not covered",
         [&](Snapshot&, Snapshot& a) {
             a.applications = {atRoot, besideRoot};
         },
         {}},
        {"excluded by the earlier capture",
         [&](Snapshot& b, Snapshot& a) {
             // An exclusion on either side is enough. The earlier capture skipped this path, so
             // its absence there says nothing.
             b.coverage.excludedPaths = std::set<std::string>{"/Applications/Tool.app"};
             a.applications = {tool};
         },
         {}},
        {"below a path excluded by the later capture",
         [&](Snapshot& b, Snapshot& a) {
             // The application seems to have vanished, but the later capture was told to skip the
             // folder above it, so no removal is reported.
             Application nested = app("Nested");
             nested.path = "/Applications/Utilities/Nested.app";
             b.applications = {nested};
             a.coverage.excludedPaths = std::set<std::string>{"/Applications/Utilities"};
         },
         {}},
        {"an excluded path does not exclude its siblings with a longer name",
         [&](Snapshot&, Snapshot& a) {
             // "/Applications/Too" is a textual prefix of "/Applications/Tool.app" but not its
             // parent, so the installation is still reported.
             a.coverage.excludedPaths = std::set<std::string>{"/Applications/Too"};
             a.applications = {tool};
         },
         {Change::applicationInstalled(tool)}},
        {"two applications at one path: the first in list order counts",
         [&](Snapshot& b, Snapshot& a) {
             // If the last entry won, version 1.1 would be compared with 1.0 and an update would
             // appear.
             b.applications = {tool, newVersion};
             a.applications = {tool};
         },
         {}},
    });
}

// The expected order is B (U+0042), b (U+0062), f (U+0066), é (U+00E9). Compared in its decomposed
// form, é would begin with e (U+0065) and come before f, so the position of the last two shows
// that paths are composed first. A comparison that ignores case would not separate B and b this
// way.
TEST(DiffEngineTest, ApplicationsAreWalkedInCodePointOrderOfComposedPaths) {
    Application lowerB = app("b");
    Application upperB = app("B");
    Application decomposedE = app("e\xCC\x81"); // é as e + combining acute: U+00E9 once composed
    Application f = app("f");
    Snapshot before = earlier();
    Snapshot after = later();
    // Listed out of order on purpose, so that the sorted result cannot come from the input.
    after.applications = {lowerB, decomposedE, f, upperB};

    EXPECT_EQ(DiffEngine::compare(before, after),
              (std::vector<Change>{
                  Change::applicationInstalled(upperB), Change::applicationInstalled(lowerB),
                  Change::applicationInstalled(f), Change::applicationInstalled(decomposedE)}));
}

TEST(DiffEngineTest, BackgroundItems) {
    const BackgroundItem item = agent("com.example.agent", "/usr/bin/agent");
    BackgroundItem renamed = item;
    renamed.identifier = "com.example.other";
    BackgroundItem noProgram = item;
    noProgram.program.reset();
    BackgroundItem newFingerprint = item;
    newFingerprint.definitionFingerprints = std::map<std::string, std::string>{{"RunAtLoad", "bb"}};
    BackgroundItem withoutFingerprints = item;
    withoutFingerprints.definitionFingerprints.reset();
    // Changes just the fields that the comparison ignores: kind, safe settings and association.
    BackgroundItem cosmetic = item;
    cosmetic.kind = BackgroundItem::Kind::daemon;
    cosmetic.safeSettings = std::map<std::string, std::string>{{"RunAtLoad", "Yes"}};
    cosmetic.associatedAppID = "com.example.Tool";
    cosmetic.association = "Executable inside application bundle";

    expectCases({
        {"added",
         [&](Snapshot&, Snapshot& a) { a.backgroundItems = {item}; },
         {Change::backgroundAdded(item)}},
        {"removed",
         [&](Snapshot& b, Snapshot&) { b.backgroundItems = {item}; },
         {Change::backgroundRemoved(item)}},
        {"identifier changed",
         [&](Snapshot& b, Snapshot& a) {
             // Items are paired by path, so a new identifier in the same file is a change of that
             // item and not a removal with an addition.
             b.backgroundItems = {item};
             a.backgroundItems = {renamed};
         },
         {Change::backgroundChanged(item, renamed)}},
        {"program from absent to present",
         [&](Snapshot& b, Snapshot& a) {
             // An absent program is a value of its own here and differs from a present one, unlike
             // absent fingerprints.
             b.backgroundItems = {noProgram};
             a.backgroundItems = {item};
         },
         {Change::backgroundChanged(noProgram, item)}},
        {"a definition key changed",
         [&](Snapshot& b, Snapshot& a) {
             b.backgroundItems = {item};
             a.backgroundItems = {newFingerprint};
         },
         {Change::backgroundChanged(item, newFingerprint)}},
        {"fingerprints missing on one side cannot be compared",
         [&](Snapshot& b, Snapshot& a) {
             // The later side has fingerprints and the earlier has none. That may mean the earlier
             // capture did not record them, so the gap is not taken as a change.
             b.backgroundItems = {withoutFingerprints};
             a.backgroundItems = {newFingerprint};
         },
         {}},
        {"kind, safe settings and association are not changes",
         [&](Snapshot& b, Snapshot& a) {
             b.backgroundItems = {item};
             a.backgroundItems = {cosmetic};
         },
         {}},
        {"a root not seen by the earlier capture",
         [&](Snapshot& b, Snapshot& a) {
             // The earlier capture saw a different root, so the agent cannot be called newly
             // added.
             b.coverage.backgroundRoots = {"/Library/LaunchDaemons"};
             a.backgroundItems = {item};
         },
         {}},
        {"two items at one path: the first in list order counts",
         [&](Snapshot& b, Snapshot& a) {
             // The second item has another identifier; choosing it instead of the first would
             // report a change.
             b.backgroundItems = {item, renamed};
             a.backgroundItems = {item};
         },
         {}},
    });
}

// Thresholds are inclusive and apply to growth and shrinkage alike: 1,000,000,000 bytes for a
// folder and 100,000,000 for the Trash. The Trash is recognised by the exact name ".Trash", so
// "/home/me/.trash" falls under the folder threshold and its 100,000,000 bytes go unreported.
TEST(DiffEngineTest, FolderThresholdsAreMetAtTheirValue) {
    struct ThresholdCase {
        const char* situation;
        const char* path;
        std::int64_t difference;
        bool reported;
    };
    const std::vector<ThresholdCase> cases = {
        {"folder just below", "/home/me/Movies", 999'999'999, false},
        {"folder at", "/home/me/Movies", 1'000'000'000, true},
        {"folder shrinking at", "/home/me/Movies", -1'000'000'000, true},
        {"folder above", "/home/me/Movies", 1'000'000'001, true},
        {"Trash just below", "/home/me/.Trash", 99'999'999, false},
        {"Trash at", "/home/me/.Trash", 100'000'000, true},
        {"Trash shrinking at", "/home/me/.Trash", -100'000'000, true},
        {"a folder named like the Trash in another case", "/home/me/.trash", 100'000'000, false},
    };
    for (const ThresholdCase& c : cases) {
        SCOPED_TRACE(c.situation);
        Snapshot before = earlier();
        Snapshot after = later();
        // Starts at 2,000,000,000 so that the largest decrease still leaves a positive size.
        const FolderSize p = folder(c.path, 2'000'000'000);
        const FolderSize f = folder(c.path, 2'000'000'000 + c.difference);
        before.folders = {p};
        after.folders = {f};
        // Built for each row but used as the expectation only where the row says the change is
        // reported.
        const std::vector<Change> expected = {Change::folderSizeChanged(p, f)};
        EXPECT_EQ(DiffEngine::compare(before, after),
                  c.reported ? expected : std::vector<Change>{});
    }
}

TEST(DiffEngineTest, FolderChildTest) {
    struct ChildCase {
        const char* situation;
        const char* path;
        const char* child;
        std::int64_t childDifference;
        bool reported;
    };
    // Only the named child changes; the total stays under the folder threshold.
    const std::vector<ChildCase> cases = {
        {"child just below", "/home/me/Library", "Caches", 499'999'999, false},
        {"child at", "/home/me/Library", "Caches", 500'000'000, true},
        {"child shrinking at", "/home/me/Library", "Caches", -500'000'000, true},
        {"the folder's own files never count", "/home/me/Library", "Files in folder", 600'000'000,
         false},
    };
    for (const ChildCase& c : cases) {
        SCOPED_TRACE(c.situation);
        Snapshot before = earlier();
        Snapshot after = later();
        // The tested child and the total move by the same amount, at most 600,000,000 bytes, which
        // is below the folder threshold. A reported row therefore owes its result to the child
        // rule, whose limit is 500,000,000.
        const FolderSize p =
            folder(c.path, 2'000'000'000, {{c.child, 1'000'000'000}, {"Other", 1'000'000'000}});
        const FolderSize f =
            folder(c.path, 2'000'000'000 + c.childDifference,
                   {{c.child, 1'000'000'000 + c.childDifference}, {"Other", 1'000'000'000}});
        before.folders = {p};
        after.folders = {f};
        const std::vector<Change> expected = {Change::folderSizeChanged(p, f)};
        EXPECT_EQ(DiffEngine::compare(before, after),
                  c.reported ? expected : std::vector<Change>{});
        // Asks the child rule directly as well, so a wrong result can be traced to that rule or to
        // the comparison around it.
        EXPECT_EQ(DiffEngine::hasSignificantChildChange(p, f), c.reported);
    }

    // Children of the Trash swapping 600,000,000 bytes leave its total, and the result, alone.
    Snapshot before = earlier();
    Snapshot after = later();
    const FolderSize p = folder("/home/me/.Trash", 1'000'000'000, {{"a", 1'000'000'000}});
    // Child "a" falls from 1,000,000,000 to 400,000,000 and "b" appears with 600,000,000. Both
    // moves exceed the child limit, yet the Trash is exempt from the child rule.
    const FolderSize f =
        folder("/home/me/.Trash", 1'000'000'000, {{"a", 400'000'000}, {"b", 600'000'000}});
    before.folders = {p};
    after.folders = {f};
    EXPECT_TRUE(DiffEngine::compare(before, after).empty());
    EXPECT_FALSE(DiffEngine::hasSignificantChildChange(p, f));
}

// A contents change means that the children moved noticeably while the total did not reach the
// folder threshold. Once the total reaches it, in either direction, the change counts as one of
// size instead.
TEST(DiffEngineTest, ContentsChangeNeedsATotalBelowTheFolderThreshold) {
    struct ContentsCase {
        const char* situation;
        const char* path;
        std::int64_t totalDifference;
        bool contentsChange;
    };
    const std::vector<ContentsCase> cases = {
        {"total changed by 999,999,999", "/home/me/Library", 999'999'999, true},
        {"total changed by 1,000,000,000", "/home/me/Library", 1'000'000'000, false},
        {"total shrank by 1,000,000,000", "/home/me/Library", -1'000'000'000, false},
        {"the Trash", "/home/me/.Trash", 0, false},
    };
    for (const ContentsCase& c : cases) {
        SCOPED_TRACE(c.situation);
        const FolderSize p = folder(c.path, 3'000'000'000, {{"Caches", 3'000'000'000}});
        // "New" is missing earlier and has 600,000,000 bytes later, so the child rule is met in
        // the Library rows and the total alone decides them. In the last row the total does not
        // move at all, and the answer is still no because the folder is the Trash.
        const FolderSize f =
            folder(c.path, 3'000'000'000 + c.totalDifference,
                   {{"Caches", 3'000'000'000 + c.totalDifference}, {"New", 600'000'000}});
        EXPECT_EQ(DiffEngine::isContentsChange(p, f), c.contentsChange);
    }
}

// Folders are paired by path, and sizes are compared only if both were measured the same way. A
// rolling total and a walked one may differ without anything having changed on disk, but an item
// count falling to zero is still meaningful between them.
TEST(DiffEngineTest, FolderPairingAndMeasurementKinds) {
    FolderSize trash12 = folder("/home/me/.Trash", 5'000'000);
    trash12.itemCount = 12;
    // Just 10 bytes smaller than trash12, far below the Trash threshold. What makes the pair worth
    // reporting is the item count going from 12 to 0.
    FolderSize trash0 = folder("/home/me/.Trash", 4'999'990);
    trash0.itemCount = 0;
    FolderSize rollingTrash0 = trash0;
    rollingTrash0.rollingMeasurement = true;
    FolderSize trashUnknownCount = trash12;
    trashUnknownCount.itemCount.reset();
    const FolderSize movies = folder("/home/me/Movies", 1'000'000'000);
    const FolderSize bigMovies = folder("/home/me/Movies", 9'000'000'000);
    FolderSize rollingBigMovies = bigMovies;
    rollingBigMovies.rollingMeasurement = true;
    FolderSize explicitlyNotRolling = bigMovies;
    explicitlyNotRolling.rollingMeasurement = false;
    const FolderSize music = folder("/home/me/Music", 0);
    const FolderSize bigMusic = folder("/home/me/Music", 2'000'000'000);

    expectCases({
        {"an emptied Trash measured the same way is a size change",
         [&](Snapshot& b, Snapshot& a) {
             b.folders = {trash12};
             a.folders = {trash0};
         },
         {Change::folderSizeChanged(trash12, trash0)}},
        {"an emptied Trash measured differently is only emptied",
         [&](Snapshot& b, Snapshot& a) {
             // The sizes cannot be compared because one is rolling, so the report carries the path
             // and the earlier count of 12 without any sizes.
             b.folders = {trash12};
             a.folders = {rollingTrash0};
         },
         {Change::trashBecameEmpty("/home/me/.Trash", 12)}},
        {"a Trash without an earlier item count is not emptied",
         [&](Snapshot& b, Snapshot& a) {
             // Without an earlier count nobody can tell whether the Trash held anything, and the
             // 10-byte difference is too small to report by itself.
             b.folders = {trashUnknownCount};
             a.folders = {trash0};
         },
         {}},
        {"a rolling and a walked total are never compared",
         [&](Snapshot& b, Snapshot& a) {
             // The totals are 8,000,000,000 bytes apart, well over the threshold, so only the
             // differing measurement keeps this quiet.
             b.folders = {movies};
             a.folders = {rollingBigMovies};
         },
         {}},
        {"an absent rolling flag counts as false",
         [&](Snapshot& b, Snapshot& a) {
             b.folders = {movies};
             a.folders = {explicitlyNotRolling};
         },
         {Change::folderSizeChanged(movies, explicitlyNotRolling)}},
        {"a folder measured only by the later capture",
         [&](Snapshot&, Snapshot& a) { a.folders = {bigMovies}; },
         {}},
        {"the first earlier folder of a path is paired",
         [&](Snapshot& b, Snapshot& a) {
             // Paired with the second entry, the sizes would be equal and nothing would be
             // reported; the expected change shows that the first one is used.
             b.folders = {movies, bigMovies};
             a.folders = {bigMovies};
         },
         {Change::folderSizeChanged(movies, bigMovies)}},
        {"folders follow the later snapshot's order",
         [&](Snapshot& b, Snapshot& a) {
             // The two snapshots list their folders in opposite orders. Music comes first in the
             // result because it is first in the later snapshot.
             b.folders = {movies, music};
             a.folders = {bigMusic, bigMovies};
         },
         {Change::folderSizeChanged(music, bigMusic),
          Change::folderSizeChanged(movies, bigMovies)}},
    });
}

// Makes a folder report with the given item count, where std::nullopt means not counted. The name
// is "Trash" whatever the path, so a test can show that the path decides what is a Trash.
FolderStorageReport trashReport(std::optional<std::int64_t> itemCount,
                                const std::string& path = "/home/me/.Trash") {
    FolderStorageReport report;
    report.path = path;
    report.name = "Trash";
    report.itemCount = itemCount;
    return report;
}

// Reports are a second source for an emptied Trash, used when the folder list has no earlier item
// count for it. The change needs a known earlier count above zero and a later count of zero, as in
// 5 to 0.
TEST(DiffEngineTest, TrashEmptiedFromChildFolderReports) {
    FolderSize countedTrash = folder("/home/me/.Trash", 10);
    countedTrash.itemCount = 3;
    FolderSize uncountedTrash = folder("/home/me/.Trash", 10);
    const std::vector<FolderStorageReport> emptied = {trashReport(0)};

    expectCases({
        {"emptied since the earlier report",
         [&](Snapshot& b, Snapshot& a) {
             b.folderStorage = {trashReport(5)};
             a.folderStorage = emptied;
         },
         {Change::trashBecameEmpty("/home/me/.Trash", 5)}},
        {"not a Trash",
         [&](Snapshot& b, Snapshot& a) {
             // The report's name is still "Trash" and its count falls from 5 to 0, but the last
             // path component lacks the dot, so nothing is reported.
             b.folderStorage = {trashReport(5, "/home/me/Trash")};
             a.folderStorage = {trashReport(0, "/home/me/Trash")};
         },
         {}},
        {"the later report has items",
         [&](Snapshot& b, Snapshot& a) {
             b.folderStorage = {trashReport(5)};
             a.folderStorage = {trashReport(1)};
         },
         {}},
        {"no earlier reports", [&](Snapshot&, Snapshot& a) { a.folderStorage = emptied; }, {}},
        {"the earlier report had no items",
         [&](Snapshot& b, Snapshot& a) {
             // Going from 0 to 0 is not an emptying; the Trash was empty already.
             b.folderStorage = {trashReport(0)};
             a.folderStorage = emptied;
         },
         {}},
        {"the earlier report did not count",
         [&](Snapshot& b, Snapshot& a) {
             // An unknown earlier count is not treated as zero or as some items, so no claim is
             // made.
             b.folderStorage = {trashReport(std::nullopt)};
             a.folderStorage = emptied;
         },
         {}},
        {"the folder comparison already knows the Trash's items",
         [&](Snapshot& b, Snapshot& a) {
             // The earlier folder list already has a count of 3 for this path. The reports then
             // stay silent, which keeps one emptying from being told twice or with two different
             // counts.
             b.folders = {countedTrash};
             b.folderStorage = {trashReport(5)};
             a.folderStorage = emptied;
         },
         {}},
        {"a measured Trash without an item count leaves it to the reports",
         [&](Snapshot& b, Snapshot& a) {
             // This folder entry has a size but no count, so it cannot answer the question and the
             // report's 5 is used.
             b.folders = {uncountedTrash};
             b.folderStorage = {trashReport(5)};
             a.folderStorage = emptied;
         },
         {Change::trashBecameEmpty("/home/me/.Trash", 5)}},
    });
}

// The threshold of 5,000,000,000 bytes is inclusive in both directions. Both volume identifiers
// must be known and equal, since free space on two different disks cannot be subtracted in any
// useful way.
TEST(DiffEngineTest, FreeSpaceOnTheSameVolumeOnly) {
    struct FreeCase {
        const char* situation;
        std::optional<std::string> volumeBefore;
        std::optional<std::string> volumeAfter;
        std::int64_t difference;
        bool reported;
    };
    // The last two rows use a difference above the threshold, so that the volume and not the size
    // explains their silence.
    const std::vector<FreeCase> cases = {
        {"just below", "V", "V", 4'999'999'999, false},
        {"at", "V", "V", 5'000'000'000, true},
        {"decrease at", "V", "V", -5'000'000'000, true},
        {"another volume", "V", "W", 6'000'000'000, false},
        {"one volume unknown", "V", std::nullopt, 6'000'000'000, false},
    };
    for (const FreeCase& c : cases) {
        SCOPED_TRACE(c.situation);
        Snapshot before = earlier();
        Snapshot after = later();
        before.volumeID = c.volumeBefore;
        after.volumeID = c.volumeAfter;
        before.freeBytes = 20'000'000'000;
        after.freeBytes = 20'000'000'000 + c.difference;
        const std::vector<Change> expected = {
            Change::freeDiskSpaceChanged(20'000'000'000, *after.freeBytes)};
        EXPECT_EQ(DiffEngine::compare(before, after),
                  c.reported ? expected : std::vector<Change>{});
    }
    Snapshot before = earlier();
    Snapshot after = later();
    // Volumes agree and the later value is known, but the earlier one is unset. Reading it as zero
    // would produce a false gain of 20,000,000,000 bytes.
    before.volumeID = after.volumeID = "V";
    after.freeBytes = 20'000'000'000;
    EXPECT_TRUE(DiffEngine::compare(before, after).empty()) << "earlier free space unknown";
}

// A different version is enough by itself, even with a build missing. With equal versions the
// builds decide, and only if both are known.
TEST(DiffEngineTest, OperatingSystem) {
    const OperatingSystemObservation old{"6.1.0", "6.1.0-18-amd64"};
    const OperatingSystemObservation rebuilt{"6.1.0", "6.1.0-21-amd64"};
    const OperatingSystemObservation unknownBuild{"6.1.0", std::nullopt};
    const OperatingSystemObservation upgraded{"6.8.0", std::nullopt};
    expectCases({
        {"build changed",
         [&](Snapshot& b, Snapshot& a) {
             b.operatingSystem = old;
             a.operatingSystem = rebuilt;
         },
         {Change::operatingSystemChanged(old, rebuilt)}},
        {"build unknown on one side",
         [&](Snapshot& b, Snapshot& a) {
             // The version is the same and the later build was not observed, so this is a gap in
             // knowledge and not an update.
             b.operatingSystem = old;
             a.operatingSystem = unknownBuild;
         },
         {}},
        {"version changed",
         [&](Snapshot& b, Snapshot& a) {
             b.operatingSystem = old;
             a.operatingSystem = upgraded;
         },
         {Change::operatingSystemChanged(old, upgraded)}},
        {"not observed by the earlier capture",
         [&](Snapshot&, Snapshot& a) { a.operatingSystem = upgraded; },
         {}},
    });
}

// The result runs applications, background items, folder sizes, emptied Trash, free space,
// operating system, other metadata. Code that shows or stores the list can depend on that order,
// so a new kind of change needs a deliberate place in it.
TEST(DiffEngineTest, BlocksComeInTheirFixedOrder) {
    Snapshot before = earlier();
    Snapshot after = later();
    const Application tool = app("Tool");
    const BackgroundItem item = agent("com.example.agent");
    // A folder other than the Trash, so its size change does not prevent the Trash report from
    // being used.
    const FolderSize movies = folder("/home/me/Movies", 0);
    const FolderSize bigMovies = folder("/home/me/Movies", 2'000'000'000);
    const OperatingSystemObservation old{"6.1.0", std::nullopt};
    const OperatingSystemObservation upgraded{"6.8.0", std::nullopt};
    ObservedMetadata formula = ObservedMetadata::make(ObservedMetadata::Kind::package,
                                                      "/opt/homebrew/Cellar/wget", "wget", "1.24");

    before.folders = {movies};
    before.folderStorage = {trashReport(4)};
    before.freeBytes = 10'000'000'000;
    before.volumeID = "V";
    before.operatingSystem = old;
    // Both snapshots hold a report for the same path, empty earlier and with one package later.
    // That yields a metadata change whose before side is absent.
    before.additionalReports = {{"/opt/homebrew/Cellar", {}, true, std::nullopt}};
    // The later snapshot is filled in the reverse of the expected order, which makes it plain that
    // the engine sets the order and not the assignments.
    after.additionalReports = {{"/opt/homebrew/Cellar", {formula}, true, std::nullopt}};
    after.operatingSystem = upgraded;
    after.volumeID = "V";
    after.freeBytes = 1;
    after.folderStorage = {trashReport(0)};
    after.folders = {bigMovies};
    after.backgroundItems = {item};
    after.applications = {tool};

    EXPECT_EQ(
        DiffEngine::compare(before, after),
        (std::vector<Change>{Change::applicationInstalled(tool), Change::backgroundAdded(item),
                             Change::folderSizeChanged(movies, bigMovies),
                             Change::trashBecameEmpty("/home/me/.Trash", 4),
                             Change::freeDiskSpaceChanged(10'000'000'000, 1),
                             Change::operatingSystemChanged(old, upgraded),
                             Change::metadataChanged(std::nullopt, formula)}));
}

// The smallest and largest 64-bit values are 2^64 - 1 apart, which no signed 64-bit integer can
// hold. Wrapped around, that difference would be -1 and look like no change worth reporting, so
// the test expects both the folder and the free space to appear.
TEST(DiffEngineTest, SizesFromAnEditedJournalDoNotOverflow) {
    Snapshot before = earlier();
    Snapshot after = later();
    const FolderSize low = folder("/home/me/Movies", Checked::minimum, {{"a", Checked::minimum}});
    const FolderSize high = folder("/home/me/Movies", Checked::maximum, {{"a", Checked::maximum}});
    before.folders = {low};
    after.folders = {high};
    before.freeBytes = Checked::maximum;
    after.freeBytes = Checked::minimum;
    before.volumeID = after.volumeID = "V";

    EXPECT_EQ(
        DiffEngine::compare(before, after),
        (std::vector<Change>{Change::folderSizeChanged(low, high),
                             Change::freeDiskSpaceChanged(Checked::maximum, Checked::minimum)}));
    // The total moved by far more than the folder threshold, so this is a size change. A wrapped
    // difference of -1 would pass as a nearly steady total and turn the answer to true.
    EXPECT_FALSE(DiffEngine::isContentsChange(low, high));
}

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune
