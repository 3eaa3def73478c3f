/*
 * Checks the search for application bundles below a set of root folders. The fixture builds real
 * folder trees, collect runs the search on them, and the tests compare the four outcomes. Items
 * are the applications found, and roots are the folders searched completely. Excluded paths are
 * single locations that were left out, and issues or notes explain the gaps in words. The central
 * rule is that a gap must not look like a removal, so a failure either excludes one location or
 * withholds its whole root. FaultyFiles injects file errors, and the clocks and stop tokens
 * control time and cancellation.
 */
#include "core/capture/ApplicationsCollector.h"

#include "support/FaultyFiles.h"
#include "support/FixtureTree.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>

namespace kestrune {
namespace {
namespace KESTRUNE_THIS_FILE {

using Dictionary = PlistValue::Dictionary;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// A wall clock that moves one second forward each time it is read, so a search meets its
// deadline after a known number of checks.
class SteppingClock final : public Clock {
public:
    Date now() const override {
        // Reading the time also changes it, so the lock keeps the read and the step together: two
        // threads can never receive the same second.
        std::lock_guard lock(mutex_);
        const Date current = now_;
        now_ = now_.addingSeconds(1);
        return current;
    }
    // Fixed, because the tests using this clock move time forward through now() alone.
    double continuousNow() const override { return 0; }
    bool sleep(double, std::stop_token) override { return true; }

private:
    mutable std::mutex mutex_;
    // Mutable because now() is const in the interface. The start value does not matter, since a
    // deadline is only a distance from the first reading.
    mutable Date now_;
};

Dictionary info(const std::string& bundleID) {
    return Dictionary{{"CFBundleIdentifier", bundleID}};
}

// Keeps the order and any duplicates of the result, so the tests can check both.
std::vector<std::string> pathsOf(const ApplicationsCollector::Result& result) {
    std::vector<std::string> paths;
    for (const Application& application : result.items) {
        paths.push_back(application.path);
    }
    return paths;
}

// Expected once for each root that was not searched to the end. Such a root is also missing from
// the result's roots.
std::string incomplete(const std::string& root) {
    return "Applications: incomplete access or scan limit at " + root +
           ". Changes in this location are paused.";
}

// Failures are pooled in one message with a count instead of one message each; the paths
// themselves are listed in excludedPaths.
std::string unreadable(int count) {
    return "Applications: metadata could not be read for " + std::to_string(count) +
           " app or folder locations. These locations are excluded from comparisons.";
}

class ApplicationsCollectorTest : public ::testing::Test {
protected:
    ApplicationsCollector::Result collect(const std::vector<std::string>& roots,
                                          FileSystem& fs = FileSystem::real()) {
        // A default stop token has no stop source behind it, so a search started here cannot be
        // cancelled. The file system defaults to the real one and is replaced only where a test
        // injects errors.
        return ApplicationsCollector::collect(roots, {}, clock_, fs);
    }

    FixtureTree tree_;
    ManualClock clock_{Date(700000000)};
};

TEST_F(ApplicationsCollectorTest, NoRootsGiveAnEmptyResult) {
    EXPECT_EQ(collect({}), ApplicationsCollector::Result{});
}

// A folder that does not exist holds no applications, and that is a full answer. The root is
// therefore listed as searched, unlike one that exists but cannot be read.
TEST_F(ApplicationsCollectorTest, MissingRootIsSearchedAndEmpty) {
    const std::string missing = tree_.path("Nowhere/Applications");
    const auto result = collect({missing});
    EXPECT_THAT(result.items, IsEmpty());
    EXPECT_THAT(result.issues, IsEmpty());
    EXPECT_THAT(result.notes, IsEmpty());
    EXPECT_THAT(result.roots, ElementsAre(missing));
}

// Something exists at the path but cannot be searched as a folder, so this is a gap and not an
// empty result.
TEST_F(ApplicationsCollectorTest, RootThatIsAFileIsIncomplete) {
    const std::string file = tree_.file("Applications", "not a folder");
    const auto result = collect({file});
    EXPECT_THAT(result.roots, IsEmpty());
    EXPECT_THAT(result.issues, ElementsAre(incomplete(file)));
}

// The display name wins over the bundle name, which wins over the folder name without its
// extension. The missing version gets a placeholder text, while a missing build stays empty.
TEST_F(ApplicationsCollectorTest, ReadsEachBundleField) {
    const std::string root = tree_.folder("Applications");
    tree_.bundle("Applications/Full.app", {{"CFBundleIdentifier", "com.example.full"},
                                           {"CFBundleDisplayName", "Full Display"},
                                           {"CFBundleName", "Full Name"},
                                           {"CFBundleShortVersionString", "2.1"},
                                           {"CFBundleVersion", "2101"}});
    // Has to come after the bundle is written, since creating entries in the folder would move its
    // modification time again. The half second shows that fractions are kept.
    tree_.touch("Applications/Full.app", 1700000000.5);
    tree_.bundle("Applications/Named.app",
                 {{"CFBundleIdentifier", "com.example.named"}, {"CFBundleName", "Just Named"}},
                 PlistFormat::binary);
    // Only the identifier: the name comes from the folder, the version is unknown.
    tree_.bundle("Applications/Bare Tool.APP", info("com.example.bare"), PlistFormat::binary);
    // Values of the wrong kind count as absent; an empty display name is taken as it is.
    tree_.bundle("Applications/Odd.app", {{"CFBundleIdentifier", "com.example.odd"},
                                          {"CFBundleDisplayName", ""},
                                          {"CFBundleShortVersionString", 3},
                                          {"CFBundleVersion", true}});

    const auto result = collect({root});
    EXPECT_THAT(result.issues, IsEmpty());
    EXPECT_THAT(result.notes, IsEmpty());
    EXPECT_THAT(result.excludedPaths, IsEmpty());
    EXPECT_THAT(result.roots, ElementsAre(root));
    // Stops the test here on a wrong count, as the lines below index into the list.
    ASSERT_EQ(result.items.size(), 4u);

    // Ascending text order, case-sensitive: "B" before "F", "N" and "O".
    const Application& bare = result.items[0];
    EXPECT_EQ(bare.path, root + "/Bare Tool.APP");
    EXPECT_EQ(bare.bundleID, "com.example.bare");
    // The extension is recognised and removed whatever its case, so .APP works like .app.
    EXPECT_EQ(bare.name, "Bare Tool");
    EXPECT_EQ(bare.version, "Unknown version");
    EXPECT_EQ(bare.build, "");

    EXPECT_EQ(result.items[1], (Application{.bundleID = "com.example.full",
                                            .name = "Full Display",
                                            .version = "2.1",
                                            .build = "2101",
                                            .path = root + "/Full.app",
                                            .modified = Date::fromUnix(1700000000.5)}));
    EXPECT_EQ(result.items[2].name, "Just Named");
    EXPECT_EQ(result.items[3].name, "");
    // The number 3 is not converted to the text "3"; a version has to be a string.
    EXPECT_EQ(result.items[3].version, "Unknown version");
    EXPECT_EQ(result.items[3].build, "");
}

// These entries are passed over silently: being hidden or not a folder is no failure, so nothing
// is excluded or reported.
TEST_F(ApplicationsCollectorTest, WhatTheSearchSkips) {
    const std::string root = tree_.folder("Applications");
    tree_.bundle("Applications/Outer.app", info("com.example.outer"));
    // Bundles are never entered, other packages are searched like folders.
    tree_.bundle("Applications/Outer.app/Contents/Helpers/Inner.app", info("com.example.inner"));
    // Lies three folders below the root, within the depth limit, so that the result depends on the
    // framework being entered and not on its depth.
    tree_.bundle("Applications/Kit.framework/Versions/A/Tool.app", info("com.example.tool"));
    // Hidden entries, plain files and files named like bundles.
    tree_.bundle("Applications/.Hidden.app", info("com.example.hidden"));
    tree_.bundle("Applications/.cache/Cached.app", info("com.example.cached"));
    tree_.file("Applications/Fake.app", "a file, not a bundle");
    tree_.file("Applications/readme.txt", "text");

    const auto result = collect({root});
    EXPECT_THAT(pathsOf(result),
                ElementsAre(root + "/Kit.framework/Versions/A/Tool.app", root + "/Outer.app"));
    EXPECT_THAT(result.excludedPaths, IsEmpty());
    EXPECT_THAT(result.issues, IsEmpty());
}

// The folders a, b, c and d are the four levels. X.app lies directly in d and is found, but
// subfolders of d are not entered. The count is 2, for e and f: g is inside f, which was never
// opened, so the search cannot know about it.
TEST_F(ApplicationsCollectorTest, FoldersBelowTheFourthLevelAreExcluded) {
    const std::string root = tree_.folder("Applications");
    tree_.bundle("Applications/a/b/c/d/X.app", info("com.example.x"));
    tree_.bundle("Applications/a/b/c/d/e/Y.app", info("com.example.y"));
    tree_.bundle("Applications/a/b/c/d/f/g/Z.app", info("com.example.z"));

    const auto result = collect({root});
    EXPECT_THAT(pathsOf(result), ElementsAre(root + "/a/b/c/d/X.app"));
    EXPECT_THAT(result.excludedPaths, ElementsAre(root + "/a/b/c/d/e", root + "/a/b/c/d/f"));
    EXPECT_THAT(result.notes,
                ElementsAre("Applications: 2 nested folders were beyond the four-level search "
                            "limit. This is a scan boundary, not a permission error; apps deeper "
                            "inside those folders are not tracked."));
    EXPECT_THAT(result.issues, IsEmpty());
    // The depth limit leaves the root complete. The folders beyond it are excluded by path, so the
    // rest can still be compared.
    EXPECT_THAT(result.roots, ElementsAre(root));
}

// Links to a bundle, to a folder and to nothing are treated alike: each is excluded and counted in
// a note. Following them could lead out of the selected folder or list one application under two
// paths.
TEST_F(ApplicationsCollectorTest, SymbolicLinksAreNeverFollowed) {
    tree_.bundle("Elsewhere/Linked.app", info("com.example.linked"));
    tree_.bundle("Elsewhere/Folder/Deep.app", info("com.example.deep"));
    const std::string root = tree_.folder("Applications");
    tree_.bundle("Applications/Real.app", info("com.example.real"));
    tree_.symlink("Applications/Linked.app", tree_.path("Elsewhere/Linked.app"));
    tree_.symlink("Applications/Folder", tree_.path("Elsewhere/Folder"));
    tree_.symlink("Applications/Dangling.app", tree_.path("Elsewhere/Missing.app"));
    // The root itself may be given through a link; it is reported under its resolved path.
    const std::string viaLink = tree_.symlink("Link to Applications", root);

    // The root is the exception to the rule on links. It is resolved before the search, so the
    // paths found below it stay the same whichever way it was named.
    const auto result = collect({viaLink});
    EXPECT_THAT(pathsOf(result), ElementsAre(root + "/Real.app"));
    EXPECT_THAT(result.roots, ElementsAre(root));
    EXPECT_THAT(result.excludedPaths,
                ElementsAre(root + "/Dangling.app", root + "/Folder", root + "/Linked.app"));
    EXPECT_THAT(result.notes, ElementsAre("Applications: 3 symbolic links were skipped. Link "
                                          "targets are not followed outside the selected "
                                          "folder."));
    EXPECT_THAT(result.issues, IsEmpty());
}

// Each broken bundle fails in a different way, from a missing or non-text identifier to an
// Info.plist that is no readable file. They all end the same way, as an excluded path and one more
// in the count, without disturbing their neighbours.
TEST_F(ApplicationsCollectorTest, UnreadableBundlesAreExcludedAndCounted) {
    const std::string root = tree_.folder("Applications");
    tree_.bundle("Applications/Good.app", info("com.example.good"));
    tree_.bundle("Applications/NoIdentifier.app", {{"CFBundleName", "Nameless"}});
    tree_.bundle("Applications/NumberIdentifier.app", {{"CFBundleIdentifier", 42}});
    tree_.folder("Applications/Empty.app");
    tree_.file("Applications/Garbage.app/Contents/Info.plist", "not a property list <<<");
    // A valid property list, but its top level is an array and not a dictionary, so it has no keys
    // to look up.
    tree_.plist("Applications/List.app/Contents/Info.plist",
                PlistValue::Array{"CFBundleIdentifier"});
    tree_.folder("Applications/FolderInfo.app/Contents/Info.plist");
    // A FIFO or an oversized file must neither block the search nor be read into memory.
    tree_.fifo("Applications/Fifo.app/Contents/Info.plist");
    const std::string huge = tree_.file("Applications/Huge.app/Contents/Info.plist", "");
    // Truncating upwards makes the file one byte larger than the read limit without writing its
    // content, which keeps the test quick.
    ASSERT_EQ(::truncate(huge.c_str(), Files::defaultReadLimit + 1), 0);
    // A linked Info.plist inside the bundle is followed.
    tree_.plist("Elsewhere/Info.plist", info("com.example.linkedinfo"));
    tree_.symlink("Applications/LinkedInfo.app/Contents/Info.plist",
                  tree_.path("Elsewhere/Info.plist"));

    const auto result = collect({root});
    EXPECT_THAT(pathsOf(result), ElementsAre(root + "/Good.app", root + "/LinkedInfo.app"));
    EXPECT_THAT(result.excludedPaths,
                ElementsAre(root + "/Empty.app", root + "/Fifo.app", root + "/FolderInfo.app",
                            root + "/Garbage.app", root + "/Huge.app", root + "/List.app",
                            root + "/NoIdentifier.app", root + "/NumberIdentifier.app"));
    EXPECT_THAT(result.issues, ElementsAre(unreadable(8)));
    // Unreadable bundles do not make the root incomplete.
    EXPECT_THAT(result.roots, ElementsAre(root));
}

// A bundle may hold its application in a Wrapper folder, where Info.plist lies directly in the
// inner .app and not in Contents. This is accepted only if the wrapper contains exactly one real
// application folder.
TEST_F(ApplicationsCollectorTest, WrapperHoldingOneApplication) {
    const std::string root = tree_.folder("Applications");
    tree_.plist("Applications/Wrapped.app/Wrapper/Game.app/Info.plist",
                Dictionary{{"CFBundleIdentifier", "com.example.game"}, {"CFBundleName", "Game"}},
                PlistFormat::binary);
    // Other entries in the wrapper do not count: files, links, non-application folders.
    tree_.file("Applications/Wrapped.app/Wrapper/Notes.app", "a file");
    tree_.folder("Applications/Wrapped.app/Wrapper/Data");
    tree_.symlink("Applications/Wrapped.app/Wrapper/Alias.app",
                  tree_.path("Applications/Wrapped.app/Wrapper/Game.app"));

    // With two candidates there is no telling which one the outer bundle stands for, so it counts
    // as unreadable even though both property lists are fine.
    tree_.folder("Applications/Two.app/Wrapper/A.app");
    tree_.folder("Applications/Two.app/Wrapper/B.app");
    tree_.plist("Applications/Two.app/Wrapper/A.app/Info.plist", info("com.example.a"));
    tree_.plist("Applications/Two.app/Wrapper/B.app/Info.plist", info("com.example.b"));

    tree_.folder("Applications/None.app/Wrapper/Data");

    tree_.plist("Elsewhere/Game.app/Info.plist", info("com.example.elsewhere"));
    tree_.folder("Applications/LinkedWrapper.app");
    // Here the Wrapper folder itself is a link. It must not be followed, although a valid Game.app
    // waits behind it.
    tree_.symlink("Applications/LinkedWrapper.app/Wrapper", tree_.path("Elsewhere"));

    tree_.folder("Applications/LinkedInfo.app/Wrapper/Game.app");
    // Unlike Contents/Info.plist, which may be a link, the property list of a wrapped application
    // must be a real file.
    tree_.symlink("Applications/LinkedInfo.app/Wrapper/Game.app/Info.plist",
                  tree_.path("Elsewhere/Game.app/Info.plist"));

    // Opening a FIFO for reading can wait for a writer forever, so the wrapper route needs the
    // same protection as the ordinary one.
    tree_.fifo("Applications/FifoInfo.app/Wrapper/Game.app/Info.plist");

    const auto result = collect({root});
    ASSERT_THAT(pathsOf(result), ElementsAre(root + "/Wrapped.app"));
    // The identity comes from the inner application, while the path reported is that of the outer
    // bundle.
    EXPECT_EQ(result.items[0].bundleID, "com.example.game");
    EXPECT_EQ(result.items[0].name, "Game");
    EXPECT_THAT(result.excludedPaths,
                ElementsAre(root + "/FifoInfo.app", root + "/LinkedInfo.app",
                            root + "/LinkedWrapper.app", root + "/None.app", root + "/Two.app"));
    EXPECT_THAT(result.issues, ElementsAre(unreadable(5)));
}

TEST_F(ApplicationsCollectorTest, RootThatCannotBeListedIsIncomplete) {
    const std::string root = tree_.folder("Applications");
    tree_.bundle("Applications/Good.app", info("com.example.good"));
    FaultyFiles fs;
    // The folder exists and holds a good bundle, but listing it fails with a permission error.
    // That must not be taken for an empty folder.
    fs.failPath("list", root, EACCES);

    const auto result = collect({root}, fs);
    EXPECT_THAT(result.items, IsEmpty());
    EXPECT_THAT(result.roots, IsEmpty());
    EXPECT_THAT(result.issues, ElementsAre(incomplete(root)));
    // The whole root is withheld, so there is no need to exclude single paths below it.
    EXPECT_THAT(result.excludedPaths, IsEmpty());
}

TEST_F(ApplicationsCollectorTest, UnreadableSubfolderKeepsTheRestButPausesTheRoot) {
    const std::string root = tree_.folder("Applications");
    tree_.bundle("Applications/A.app", info("com.example.a"));
    tree_.bundle("Applications/Broken/B.app", info("com.example.b"));
    tree_.bundle("Applications/Z/C.app", info("com.example.c"));
    FaultyFiles fs;
    // The end of the path is enough to pick the folder. Z sorts after Broken, so finding C.app
    // shows that the search went on past the failure.
    fs.failPath("list", "/Broken", EACCES);

    const auto result = collect({root}, fs);
    EXPECT_THAT(pathsOf(result), ElementsAre(root + "/A.app", root + "/Z/C.app"));
    // What B.app has become is unknown. Leaving the root out of the list keeps its absence from
    // being read as a removal.
    EXPECT_THAT(result.roots, IsEmpty());
    EXPECT_THAT(result.issues, ElementsAre(incomplete(root)));
    EXPECT_THAT(result.excludedPaths, IsEmpty());
}

// A failed status concerns one entry, whose path can be excluded precisely, so the root stays
// complete. A failed listing, by contrast, pauses the whole root.
TEST_F(ApplicationsCollectorTest, EntryWhoseStatusCannotBeReadIsExcluded) {
    const std::string root = tree_.folder("Applications");
    tree_.bundle("Applications/A.app", info("com.example.a"));
    tree_.bundle("Applications/Locked/B.app", info("com.example.b"));
    FaultyFiles fs;
    fs.failPath("status", "/Locked", EIO);

    const auto result = collect({root}, fs);
    EXPECT_THAT(pathsOf(result), ElementsAre(root + "/A.app"));
    EXPECT_THAT(result.excludedPaths, ElementsAre(root + "/Locked"));
    EXPECT_THAT(result.issues, ElementsAre(unreadable(1)));
    EXPECT_THAT(result.roots, ElementsAre(root));
}

// Roots are searched independently and nothing is merged: Tool.app is reached once from each root
// and appears twice. Both the items and the roots come back sorted by path, although the inner
// root was given first.
TEST_F(ApplicationsCollectorTest, OverlappingRootsListInnerApplicationsTwice) {
    const std::string outer = tree_.folder("Applications");
    const std::string inner = tree_.folder("Applications/Utilities");
    tree_.bundle("Applications/Utilities/Tool.app", info("com.example.tool"));
    tree_.bundle("Applications/Zed.app", info("com.example.zed"));

    const auto result = collect({inner, outer});
    EXPECT_THAT(pathsOf(result),
                ElementsAre(inner + "/Tool.app", inner + "/Tool.app", outer + "/Zed.app"));
    EXPECT_THAT(result.roots, ElementsAre(outer, inner));
}

TEST_F(ApplicationsCollectorTest, EachRootHasItsOwnDeadline) {
    const std::string slow = tree_.folder("Slow");
    for (int i = 0; i < 20; ++i) {
        // The padding to two digits makes the text order match the number order, so App00 to App06
        // are the first seven.
        tree_.bundle("Slow/App" + std::string(i < 10 ? "0" : "") + std::to_string(i) + ".app",
                     info("com.example.slow" + std::to_string(i)));
    }
    const std::string quick = tree_.folder("Quick");
    tree_.bundle("Quick/One.app", info("com.example.one"));
    tree_.bundle("Quick/Two.app", info("com.example.two"));

    // The clock moves a second at each check: the deadline (8 s) is read at 0, the listing is
    // checked at 1, and children are checked at 2, 3, … until 9 is later than the deadline.
    SteppingClock clock;
    const auto result = ApplicationsCollector::collect({slow, quick}, {}, clock);
    // The children checked at seconds 2 to 8 make seven, App00 to App06, and the check at 9 ends
    // the search of that root. Quick needs four readings, for its deadline, its listing and two
    // children, and so finishes within its own eight seconds.
    ASSERT_EQ(result.items.size(), 2u + 7u);
    EXPECT_EQ(result.items[0].path, quick + "/One.app");
    EXPECT_EQ(result.items[2].path, slow + "/App00.app");
    EXPECT_EQ(result.items[8].path, slow + "/App06.app");
    // What was found in the slow root is kept, but the root itself is not listed as searched, so
    // the 13 bundles not reached do not count as removed.
    EXPECT_THAT(result.roots, ElementsAre(quick));
    EXPECT_THAT(result.issues, ElementsAre(incomplete(slow)));
}

TEST_F(ApplicationsCollectorTest, CancelledSearchIsIncomplete) {
    const std::string root = tree_.folder("Applications");
    tree_.bundle("Applications/A.app", info("com.example.a"));
    std::stop_source stop;
    // Requested before the search begins, so the outcome does not depend on timing.
    stop.request_stop();

    const auto result = ApplicationsCollector::collect({root}, stop.get_token(), clock_);
    // Nothing was looked at, so the empty list has to come with an issue and without the root;
    // otherwise it would look like an empty folder.
    EXPECT_THAT(result.items, IsEmpty());
    EXPECT_THAT(result.roots, IsEmpty());
    EXPECT_THAT(result.issues, ElementsAre(incomplete(root)));
}

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune
