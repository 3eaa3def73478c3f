/*
 * Checks a folder walk that hands out one entry at a time: a folder on entering it, then its
 * contents, then the folder again on leaving, or an unreadable report instead when it can't be
 * opened or listed to the end. The tests build real trees on disk and mostly walk them through a
 * system object that can fail chosen paths and counts open descriptors. Walks with few
 * descriptors, or with statuses read ahead, are compared with a plain walk as whole lists, so
 * their order must match too.
 */
#include "core/platform/FileTree.h"

#include "core/platform/Paths.h"
#include "support/FileTreeVisits.h"
#include "support/FixtureTree.h"
#include "support/HeldFolderTree.h"
#include "support/ScriptedFileTree.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <future>
#include <string>
#include <unistd.h>
#include <vector>

namespace kestrune {
namespace {
namespace KESTRUNE_THIS_FILE {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAreArray;
using Visit = FileTree::Visit;

// "kind relative-path level".
std::string describe(const FileTree::Entry& entry, const std::string& root) {
    const std::string relative(entry.path.substr(root.size()));
    return visitName(entry.visit) + " " + (relative.empty() ? "." : relative) + " " +
           std::to_string(entry.level);
}

// Every entry described, in walk order.
std::vector<std::string> walk(FileTree& tree, const std::string& root) {
    std::vector<std::string> entries;
    while (const FileTree::Entry* entry = tree.next()) {
        entries.push_back(describe(*entry, root));
    }
    return entries;
}

std::vector<std::string> walk(const std::string& root, FileTreeSystem& system,
                              std::size_t maxOpen = FileTree::defaultMaxOpenDescriptors) {
    auto tree = FileTree::open(root, system, maxOpen);
    // A tree that doesn't open records a failure and gives an empty list, so the calling test can
    // go on without touching an empty result.
    EXPECT_TRUE(tree) << root;
    return tree ? walk(*tree, root) : std::vector<std::string>{};
}

// The position of an entry in a walk, or -1.
long indexOf(const std::vector<std::string>& entries, const std::string& entry) {
    // The first match counts, so a repeated entry gives its earliest position. The result is
    // signed to keep "not found" apart from position 0.
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (entries[i] == entry) {
            return static_cast<long>(i);
        }
    }
    return -1;
}

TEST(FileTreeTest, WalksEveryEntryOnceWithFoldersBeforeAndAfterTheirContents) {
    FixtureTree fixture;
    fixture.file("a.txt", "hello");
    fixture.file("sub/b.txt", "b");
    fixture.folder("sub/deep");
    fixture.file("sub/deep/c.txt", "c");
    fixture.folder("empty");
    fixture.symlink("link-to-sub", fixture.path("sub"));
    fixture.symlink("link-to-file", fixture.path("a.txt"));
    fixture.symlink("dangling", fixture.path("missing"));
    fixture.fifo("pipe");
    // A hard link is a second name for the same file, and both names must appear as files.
    ASSERT_EQ(::link(fixture.path("a.txt").c_str(), fixture.path("sub/hard").c_str()), 0);
    ScriptedFileTree system;

    const std::vector<std::string> entries = walk(fixture.root(), system);

    // The order among siblings is whatever the file system lists, so the entries are compared
    // without order here and the nesting is checked separately below.
    EXPECT_THAT(entries, UnorderedElementsAreArray<std::string>({
                             "directory . 0",
                             "file /a.txt 1",
                             "directory /sub 1",
                             "file /sub/b.txt 2",
                             "file /sub/hard 2",
                             "directory /sub/deep 2",
                             "file /sub/deep/c.txt 3",
                             "end /sub/deep 2",
                             "end /sub 1",
                             "directory /empty 1",
                             "end /empty 1",
                             "symlink /link-to-sub 1",
                             "symlink /link-to-file 1",
                             "symlink /dangling 1",
                             "other /pipe 1",
                             "end . 0",
                         }));
    EXPECT_EQ(entries.front(), "directory . 0");
    EXPECT_EQ(entries.back(), "end . 0");
    for (const std::string folder : {"/sub", "/sub/deep", "/empty"}) {
        const long begin = indexOf(entries, "directory " + folder + " " +
                                                std::to_string(folder == "/sub/deep" ? 2 : 1));
        const long end =
            indexOf(entries, "end " + folder + " " + std::to_string(folder == "/sub/deep" ? 2 : 1));
        for (std::size_t i = 0; i < entries.size(); ++i) {
            // The space ties the match to the start of the path and the slash leaves out the
            // folder itself: for /sub this takes "file /sub/b.txt 2" but not "end /sub 1".
            const bool inside = entries[i].find(" " + folder + "/") != std::string::npos;
            if (inside) {
                EXPECT_GT(static_cast<long>(i), begin) << entries[i];
                EXPECT_LT(static_cast<long>(i), end) << entries[i];
            }
        }
    }
    EXPECT_EQ(system.openNow(), 0);
}

TEST(FileTreeTest, EntriesCarryNameLevelAndStatus) {
    FixtureTree fixture;
    fixture.file("sub/data.bin", std::string(3000, 'x'));
    auto tree = FileTree::open(fixture.root());
    ASSERT_TRUE(tree);
    const FileTree::Entry* entry = nullptr;
    // A walk that never meets the file ends on null, which the assertion below catches before the
    // entry is used.
    while ((entry = tree->next()) != nullptr && entry->visit != Visit::file) {
    }
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->name, "data.bin");
    EXPECT_EQ(entry->path, fixture.path("sub/data.bin"));
    EXPECT_EQ(entry->level, 2);
    ASSERT_NE(entry->status, nullptr);
    EXPECT_EQ(entry->status->size, 3000);
    // Only the sign is checked, since the number of blocks that 3000 bytes take depends on the
    // file system.
    EXPECT_GE(entry->status->blocks, 0);
}

TEST(FileTreeTest, OpensOnlyExistingFoldersWithoutFollowingTheRoot) {
    FixtureTree fixture;
    fixture.folder("real");
    fixture.file("file.txt", "x");
    fixture.symlink("link", fixture.path("real"));

    EXPECT_TRUE(FileTree::open(fixture.path("real")));
    EXPECT_FALSE(FileTree::open(fixture.path("file.txt")));
    EXPECT_FALSE(FileTree::open(fixture.path("missing")));
    // The link leads to the folder that opened two checks above by its own path, so the refusal is
    // due to the link alone.
    EXPECT_FALSE(FileTree::open(fixture.path("link")));
    EXPECT_FALSE(FileTree::open(""));
}

TEST(FileTreeTest, SkippedFolderIsNeitherEnteredNorLeft) {
    FixtureTree fixture;
    fixture.file("skipped/inside.txt", "x");
    fixture.file("kept/inside.txt", "x");
    auto tree = FileTree::open(fixture.root());
    ASSERT_TRUE(tree);
    std::vector<std::string> seen;
    while (const FileTree::Entry* entry = tree->next()) {
        seen.push_back(visitName(entry->visit) + " " + std::string(entry->name));
        if (entry->visit == Visit::directory && entry->name == "skipped") {
            // This concerns the folder just returned, so it has to come before the next entry is
            // asked for.
            tree->skip();
        }
    }
    // Both folders hold a file of the same name and only names are recorded here. Its place right
    // after kept, together with the count of one, shows which folder it came from.
    EXPECT_EQ(indexOf(seen, "file inside.txt"), indexOf(seen, "directory kept") + 1);
    EXPECT_EQ(std::count(seen.begin(), seen.end(), "file inside.txt"), 1);
    EXPECT_EQ(indexOf(seen, "end skipped"), -1);
}

TEST(FileTreeTest, UnreadableFoldersAreReportedAfterTheirVisitAndTheWalkGoesOn) {
    FixtureTree fixture;
    fixture.file("locked/secret.txt", "x");
    fixture.file("open/visible.txt", "x");
    ScriptedFileTree system;
    // Scripted, so the result doesn't depend on file modes, which would not stop a test that runs
    // as root.
    system.failOpen(fixture.path("locked"), EACCES);

    const std::vector<std::string> entries = walk(fixture.root(), system);

    const long visit = indexOf(entries, "directory /locked 1");
    // This must stop the test: with -1 the index below would wrap round to 0 and compare the wrong
    // entry.
    ASSERT_GE(visit, 0);
    EXPECT_EQ(entries[static_cast<std::size_t>(visit) + 1], "unreadable /locked 1");
    EXPECT_EQ(indexOf(entries, "end /locked 1"), -1);
    EXPECT_EQ(indexOf(entries, "file /locked/secret.txt 2"), -1);
    EXPECT_GE(indexOf(entries, "file /open/visible.txt 2"), 0);
    EXPECT_EQ(entries.back(), "end . 0");
}

TEST(FileTreeTest, UnreadableRootEndsTheWalkAfterTwoEntries) {
    FixtureTree fixture;
    fixture.file("a.txt", "x");
    ScriptedFileTree system;
    system.failOpen(fixture.root(), EACCES);

    // The tree itself must still open, or walk would record a failure; the error appears only as
    // the second entry, and no end follows it.
    EXPECT_THAT(walk(fixture.root(), system), ElementsAre("directory . 0", "unreadable . 0"));
}

TEST(FileTreeTest, ListingThatFailsPartWayReportsTheFolderUnreadable) {
    FixtureTree fixture;
    // The names have to fill more than one listing read, because the test needs files reported
    // before the failure as well as files lost to it.
    for (int i = 0; i < 3000; ++i) {
        fixture.file("big/file-" + std::to_string(i) + ".txt", "");
    }
    ScriptedFileTree system;
    system.failRead(fixture.path("big"), EIO, 1);

    const std::vector<std::string> entries = walk(fixture.root(), system);

    const long files = std::count_if(entries.begin(), entries.end(), [](const std::string& e) {
        return e.starts_with("file /big/");
    });
    EXPECT_GT(files, 0);
    EXPECT_LT(files, 3000);
    // big is the only entry in the root, so its report comes directly before the root's end.
    EXPECT_EQ(entries[entries.size() - 2], "unreadable /big 1");
    EXPECT_EQ(indexOf(entries, "end /big 1"), -1);
}

TEST(FileTreeTest, EntryWithoutStatusIsReportedAndNotEntered) {
    FixtureTree fixture;
    fixture.file("gone/inside.txt", "x");
    ScriptedFileTree system;
    system.failStatus(fixture.path("gone"), ENOENT);

    const std::vector<std::string> entries = walk(fixture.root(), system);

    // gone gets this single entry, with neither a folder visit nor an end, although it is a folder
    // on disk with a file inside.
    EXPECT_THAT(entries, ElementsAre("directory . 0", "no status /gone 1", "end . 0"));
}

TEST(FileTreeTest, CloudOnlyFoldersAreMarkedOnlyWhenTheSystemSaysSo) {
    FixtureTree fixture;
    fixture.folder("cloud");
    fixture.folder("local");
    ScriptedFileTree system;
    system.setCloudOnly(fixture.path("cloud"));
    auto tree = FileTree::open(fixture.root(), system);
    ASSERT_TRUE(tree);
    std::vector<std::string> cloudOnly;
    while (const FileTree::Entry* entry = tree->next()) {
        if (entry->visit == Visit::directory && entry->cloudOnly) {
            cloudOnly.emplace_back(entry->name);
        }
    }
    EXPECT_THAT(cloudOnly, ElementsAre("cloud"));

    // The same tree through the real system: being named cloud marks nothing, and ordinary folders
    // on disk stay unmarked.
    auto real = FileTree::open(fixture.root());
    while (const FileTree::Entry* entry = real->next()) {
        EXPECT_FALSE(entry->cloudOnly) << entry->path;
    }
}

// A chain 30 folders deep; every level also holds files listed before and after the deeper folder,
// and level 5 holds enough files to need several listing reads, so that folders closed on the way
// must be reopened where their listing stopped.
void makeDeepTree(FixtureTree& fixture) {
    std::string relative;
    for (int depth = 0; depth < 30; ++depth) {
        relative += "/level-" + std::to_string(depth);
        const int files = depth == 5 ? 2500 : 3;
        for (int i = 0; i < files; ++i) {
            // relative begins with a slash, which the fixture's names do not have.
            fixture.file(relative.substr(1) + "/file-" + std::to_string(i), "x");
        }
    }
}

TEST(FileTreeTest, DeepTreesKeepFewDescriptorsOpenAndWalkTheSameEntries) {
    FixtureTree fixture;
    makeDeepTree(fixture);
    ScriptedFileTree wide;
    ScriptedFileTree narrow;

    const std::vector<std::string> expected = walk(fixture.root(), wide);
    const std::vector<std::string> bounded = walk(fixture.root(), narrow, 3);

    EXPECT_EQ(bounded, expected);
    // The root and the 30 levels below it are all open at the deepest point, so the reference walk
    // had no need to close and reopen a folder.
    EXPECT_EQ(wide.mostOpenAtOnce(), 31);
    EXPECT_LE(narrow.mostOpenAtOnce(), 3);
    EXPECT_EQ(narrow.openNow(), 0);
    // Folders closed on the way down are opened again on the way up. Equal counts would mean that
    // the limit had never taken effect.
    EXPECT_GT(narrow.opens(), wide.opens());
}

TEST(FileTreeTest, WalkThatLetsGoOfItsDescriptorsAfterEveryEntryGoesOnWhereItWas) {
    FixtureTree fixture;
    makeDeepTree(fixture);
    const std::vector<std::string> expected = walk(fixture.root(), FileTreeSystem::real());
    ScriptedFileTree system;
    auto tree = FileTree::open(fixture.root(), system);
    ASSERT_TRUE(tree);
    std::vector<std::string> entries;
    while (const FileTree::Entry* entry = tree->next()) {
        entries.push_back(describe(*entry, fixture.root()));
        // Letting go after each entry makes every continuation find its folder again, along with
        // the place where the listing stopped, even in the level that needs several reads.
        tree->closeDescriptors();
        EXPECT_EQ(system.openNow(), 0);
    }
    EXPECT_EQ(entries, expected);
}

TEST(FileTreeTest, FolderReplacedWhileClosedIsReportedUnreadable) {
    FixtureTree fixture;
    fixture.file("a/b/c/d/file.txt", "x");
    fixture.file("a/after-1.txt", "x");
    fixture.file("a/after-2.txt", "x");
    ScriptedFileTree system;
    // Two descriptors can't keep the chain down to a/b/c/d open, so the walk has to reopen a on
    // its way back.
    auto tree = FileTree::open(fixture.root(), system, 2);
    ASSERT_TRUE(tree);
    std::vector<std::string> seen;
    while (const FileTree::Entry* entry = tree->next()) {
        seen.push_back(visitName(entry->visit) + " " + std::string(entry->name));
        if (entry->visit == Visit::file && entry->name == "file.txt") {
            // "a" is closed by now; a different folder takes its place.
            ASSERT_EQ(::rename(fixture.path("a").c_str(), fixture.path("old-a").c_str()), 0);
            // The new folder has the same path, but as old-a still exists it can't share its
            // inode. Going by the path alone, the walk would carry on with a listing that belongs
            // to another folder.
            fixture.folder("a");
        }
    }
    EXPECT_GE(indexOf(seen, "unreadable a"), 0);
    EXPECT_EQ(indexOf(seen, "end a"), -1);
    // Only a is given up: the walk still leaves the root in the normal way.
    EXPECT_EQ(seen.back(), "end " + Paths::lastComponent(fixture.root()));
}

// A folder of several hundred entries, more than one batch of statuses read ahead: files of
// distinct sizes, with folders, a link and a pipe among them, and a folder as large inside it.
void makeWideTree(FixtureTree& fixture) {
    // The multiples of 97 from 0 to 582 become seven folders, one of which, sub-194, receives the
    // large inner folder below. File sizes run from 0 to 49 and differ between neighbouring
    // numbers, so a status given to the next file would show.
    for (int i = 0; i < 600; ++i) {
        const std::string name = "wide/file-" + std::to_string(i);
        if (i % 97 == 0) {
            fixture.file("wide/sub-" + std::to_string(i) + "/inside.txt", "xy");
        } else {
            fixture.file(name, std::string(static_cast<std::size_t>(i % 50), 'x'));
        }
    }
    fixture.symlink("wide/link", "file-1");
    fixture.fifo("wide/pipe");
    for (int i = 0; i < 300; ++i) {
        fixture.file("wide/sub-194/deep/file-" + std::to_string(i), std::string(3, 'y'));
    }
}

// Every entry described with its size, in walk order.
std::vector<std::string> walkWithSizes(FileTree& tree, const std::string& root) {
    std::vector<std::string> entries;
    while (const FileTree::Entry* entry = tree.next()) {
        // The size exposes a status that was paired with the wrong name; a dash stands for an
        // entry without a status.
        entries.push_back(describe(*entry, root) + " " +
                          (entry->status ? std::to_string(entry->status->size) : "-"));
    }
    return entries;
}

TEST(FileTreeTest, StatusesReadAheadGiveTheWalkOfStatusesReadOneByOne) {
    FixtureTree fixture;
    makeWideTree(fixture);
    const std::string failing = fixture.path("wide/file-300");
    ScriptedFileTree oneByOneSystem;
    oneByOneSystem.failStatus(failing, EACCES);
    auto oneByOne =
        FileTree::open(fixture.root(), oneByOneSystem, FileTree::defaultMaxOpenDescriptors,
                       FileTree::StatusReading::oneByOne);
    ASSERT_TRUE(oneByOne);
    const std::vector<std::string> expected = walkWithSizes(*oneByOne, fixture.root());
    // The reference must contain the failed entry, or the comparison below would not cover a
    // failure within a batch.
    ASSERT_GE(indexOf(expected, "no status /wide/file-300 2 -"), 0);

    // Two descriptors at most: the large folders are closed and reopened in mid-batch.
    ScriptedFileTree aheadSystem;
    aheadSystem.failStatus(failing, EACCES);
    auto ahead = FileTree::open(fixture.root(), aheadSystem, 2, FileTree::StatusReading::ahead);
    ASSERT_TRUE(ahead);
    EXPECT_EQ(walkWithSizes(*ahead, fixture.root()), expected);
    EXPECT_EQ(aheadSystem.openNow(), 0);
}

TEST(FileTreeTest, StatusReadAheadThatNeverAnswersHoldsTheWalkUntilItDoes) {
    FixtureTree fixture;
    makeWideTree(fixture);
    auto oneByOne =
        FileTree::open(fixture.root(), FileTreeSystem::real(), FileTree::defaultMaxOpenDescriptors,
                       FileTree::StatusReading::oneByOne);
    ASSERT_TRUE(oneByOne);
    // The expected list is complete before any status is held, so it can't be affected by the
    // waiting.
    const std::vector<std::string> expected = walkWithSizes(*oneByOne, fixture.root());
    HeldFolderTree held(fixture.path("wide/file-100"));
    auto ahead = FileTree::open(fixture.root(), held);
    ASSERT_TRUE(ahead);

    // The walk needs a thread of its own, as it stops at the held file until this thread releases
    // it.
    auto walked =
        std::async(std::launch::async, [&] { return walkWithSizes(*ahead, fixture.root()); });
    // Without this wait, the timeout below might only mean that the walk had not got that far yet.
    held.waitForArrivals(1);
    // A wait of zero seconds only asks whether the walk has finished. The check must not leave the
    // test early: the future's destructor waits for its thread, which would still be held.
    EXPECT_EQ(walked.wait_for(std::chrono::seconds(0)), std::future_status::timeout);
    // This has to come before get, which waits for the whole walk and would otherwise never
    // return.
    held.release();
    EXPECT_EQ(walked.get(), expected);
}

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune
