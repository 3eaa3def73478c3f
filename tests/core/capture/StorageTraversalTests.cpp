/*
 * Walks folder trees with StorageTraversal one step at a time and checks the sizes, counts and
 * failures that come out. Most tests build a real tree in a FixtureTree, run a traversal to its
 * end and read the final result, and some then read the entry count and the completed subfolders
 * from the traversal itself. A ScriptedFileTree takes the place of the real file system where
 * errors, cloud-only folders, odd sizes or a change during the walk are needed. An unreadable
 * entry lets the walk go on but fails the root, while the entry limit and a cloud-only folder end
 * it.
 */
#include "core/capture/StorageTraversal.h"

#include "core/platform/Checked.h"
#include "core/platform/Paths.h"
#include "support/FixtureTree.h"
#include "support/ScriptedFileTree.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace kestrune {
namespace {
namespace KESTRUNE_THIS_FILE {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Pair;
using ::testing::UnorderedElementsAre;
using Failure = StorageMeasurementFailure;
using Sizes = std::map<std::string, std::int64_t>;

// Counts blocks of 512 bytes, the unit of st_blocks on the supported systems whatever the block
// size of the disk. lstat looks at a link itself and not at its target. If it fails, the zeroed
// status gives 0 beside the reported failure.
std::int64_t allocatedOf(const std::string& path) {
    struct stat status {};
    EXPECT_EQ(::lstat(path.c_str(), &status), 0) << path;
    return static_cast<std::int64_t>(status.st_blocks) * 512;
}

struct Walked {
    // Stays empty when the walk was given up or never started.
    std::optional<StorageMeasurementResult> result;
    // Includes the step that delivered the result.
    int steps = 0;
};

// Steps to the end; stops with no result after a runaway number of steps.
Walked finish(StorageTraversal& traversal) {
    Walked walked;
    while (walked.steps < 1'000'000) {
        ++walked.steps;
        // A step returns nothing while work remains; the first value it returns, size or failure,
        // is final.
        if ((walked.result = traversal.step())) {
            break;
        }
    }
    return walked;
}

Walked measure(const std::string& path, std::int64_t entryLimit = 1'000'000,
               FileTreeSystem& system = FileTreeSystem::real()) {
    // Yields nothing when the path is missing or is not a folder. The failed expectation is then
    // reported here and the caller gets a walk of zero steps.
    auto traversal = StorageTraversal::make(path, entryLimit, system);
    EXPECT_TRUE(traversal) << path;
    return traversal ? finish(*traversal) : Walked{};
}

// Reports a failed walk but still returns an empty FolderSize, so the caller's remaining checks
// can run without an exception from std::get.
FolderSize sizeOf(const Walked& walked) {
    EXPECT_TRUE(walked.result && std::holds_alternative<FolderSize>(*walked.result));
    return walked.result && std::holds_alternative<FolderSize>(*walked.result)
               ? std::get<FolderSize>(*walked.result)
               : FolderSize{};
}

// Gives nullopt both for a size and for a walk without a result, so comparing with a reason fails
// in either case.
std::optional<Failure> failureOf(const Walked& walked) {
    if (walked.result && std::holds_alternative<Failure>(*walked.result)) {
        return std::get<Failure>(*walked.result);
    }
    return std::nullopt;
}

TEST(StorageTraversalTest, FailureMessagesAreTheTextsPeopleRead) {
    EXPECT_EQ(toRaw(Failure::unavailable),
              "The folder could not be opened. It may be missing or access may be unavailable.");
    EXPECT_EQ(toRaw(Failure::paused),
              "Measurement paused at a work limit and will continue on a later check.");
    // The text is also the value read back, and it must match exactly: a lower-case first letter
    // already gives nothing. Rewording a message therefore makes texts stored earlier unreadable
    // as a reason.
    EXPECT_EQ(fromRaw<Failure>("Some entries could not be read."), Failure::unreadable);
    EXPECT_EQ(fromRaw<Failure>("some entries could not be read."), std::nullopt);
    EXPECT_STREQ(StorageMeasurementError(Failure::cancelled).what(), "The scan was cancelled.");
}

TEST(StorageTraversalTest, SumsRegularFilesOfTheTreeWithABreakdownPerChild) {
    FixtureTree fixture;
    fixture.file("a.txt", std::string(10, 'a'));
    fixture.file("b.bin", std::string(5000, 'b'));
    fixture.file("sub/c.txt", std::string(100, 'c'));
    fixture.file("sub/deep/d.txt", std::string(7, 'd'));
    fixture.folder("empty");
    fixture.symlink("link-to-sub", fixture.path("sub"));
    fixture.symlink("link-to-file", fixture.path("b.bin"));
    fixture.fifo("pipe");
    // Every link of a file counts.
    ASSERT_EQ(::link(fixture.path("sub/c.txt").c_str(), fixture.path("sub/c-again").c_str()), 0);

    const Walked walked = measure(fixture.root());
    const FolderSize size = sizeOf(walked);

    EXPECT_EQ(size.path, fixture.root());
    EXPECT_EQ(size.name, Paths::lastComponent(fixture.root()));
    EXPECT_EQ(size.bytes, 10 + 5000 + 100 + 100 + 7);
    // The root's direct files share one key, 10 + 5000 = 5010. The folder sub holds 100 + 100 + 7
    // = 207 with everything below it, and an empty folder is listed with 0. The links and the pipe
    // add neither bytes nor keys.
    EXPECT_EQ(size.breakdown, (Sizes{{"Files in folder", 5010}, {"sub", 207}, {"empty", 0}}));
    EXPECT_EQ(size.directFileSizes, (Sizes{{"a.txt", 10}, {"b.bin", 5000}}));
    // The file with two links is counted twice here too, as in the byte sum, although it takes its
    // disk space once.
    EXPECT_EQ(size.allocatedBytes, allocatedOf(fixture.path("a.txt")) +
                                       allocatedOf(fixture.path("b.bin")) +
                                       2 * allocatedOf(fixture.path("sub/c.txt")) +
                                       allocatedOf(fixture.path("sub/deep/d.txt")));
    // The traversal is given no clock and sets no measuring time; that and the item count stay
    // absent in its result.
    EXPECT_EQ(size.itemCount, std::nullopt);
    EXPECT_EQ(size.rollingMeasurement, false);
    EXPECT_EQ(size.measuredAt, std::nullopt);
}

TEST(StorageTraversalTest, RecordsEveryCompletedSubfolderAndCountsEntriesBelowTheRoot) {
    FixtureTree fixture;
    fixture.file("a.txt", "aa");
    fixture.file("sub/c.txt", "ccc");
    fixture.file("sub/deep/d.txt", "dddd");
    fixture.symlink("link", fixture.path("a.txt"));
    fixture.fifo("pipe");
    auto traversal = StorageTraversal::make(fixture.root(), 100);
    ASSERT_TRUE(traversal);

    const Walked walked = finish(*traversal);

    ASSERT_TRUE(sizeOf(walked).bytes == 9);
    // a.txt, sub, sub/c.txt, sub/deep, sub/deep/d.txt, link, pipe.
    EXPECT_EQ(traversal->count(), 7);
    // The root's visits, the entries and two folder ends.
    EXPECT_EQ(walked.steps, 2 + 7 + 2);
    // Holds the folders below the root; the root's own size comes from the last step alone.
    const auto& completed = traversal->completedSizes();
    ASSERT_THAT(completed, ::testing::SizeIs(2));
    const FolderSize& sub = completed.at(fixture.path("sub"));
    // A folder's size includes its subfolders: 3 bytes of its own and 4 from deep.
    EXPECT_EQ(sub.bytes, 7);
    EXPECT_EQ(sub.breakdown, (Sizes{{"Files in folder", 3}, {"deep", 4}}));
    // Sizes of single files are kept for the root and not for its subfolders.
    EXPECT_EQ(sub.directFileSizes, std::nullopt);
    EXPECT_EQ(completed.at(fixture.path("sub/deep")).breakdown, (Sizes{{"Files in folder", 4}}));
}

TEST(StorageTraversalTest, EmptyRootCompletesOnTheSecondStepWhateverTheLimit) {
    // The root itself is no entry, so even a limit of 0 or less is not passed when nothing lies
    // below it.
    for (const std::int64_t limit : {std::int64_t{0}, std::int64_t{-1}, std::int64_t{5}}) {
        FixtureTree fixture;
        const Walked walked = measure(fixture.root(), limit);
        const FolderSize size = sizeOf(walked);
        EXPECT_EQ(walked.steps, 2) << limit;
        EXPECT_EQ(size.bytes, 0);
        EXPECT_EQ(size.allocatedBytes, 0);
        EXPECT_THAT(size.breakdown, IsEmpty());
        // The map is present but empty for a root without files, unlike the absent one of a
        // subfolder.
        EXPECT_EQ(size.directFileSizes, Sizes{});
    }
}

TEST(StorageTraversalTest, EntryLimitAllowsExactlyThatManyEntries) {
    FixtureTree fixture;
    fixture.file("a", "1");
    fixture.file("sub/b", "22");
    fixture.symlink("link", fixture.path("a"));
    // Four entries below the root: a, sub, sub/b, link.
    struct Case {
        std::int64_t limit;
        bool completes;
    };
    // A limit equal to the number of entries still completes; with 3 the fourth entry ends the
    // walk. Negative limits act like 0 and fail at the first entry.
    for (const Case c : {Case{4, true}, Case{3, false}, Case{0, false}, Case{-3, false}}) {
        const Walked walked = measure(fixture.root(), c.limit);
        if (c.completes) {
            EXPECT_EQ(sizeOf(walked).bytes, 3) << c.limit;
        } else {
            EXPECT_EQ(failureOf(walked), Failure::entryLimit) << c.limit;
        }
    }
}

TEST(StorageTraversalTest, UnreadableFolderCountsTwiceLosesItsBytesAndFailsTheRoot) {
    FixtureTree fixture;
    fixture.file("readable/a.txt", "aaaa");
    fixture.file("locked/inner/b.txt", "bbbbbbbb");
    fixture.file("c.txt", "c");
    ScriptedFileTree system;
    // The error is scripted because permission bits would not stop a test that runs as root.
    system.failOpen(fixture.path("locked"), EACCES);
    auto traversal = StorageTraversal::make(fixture.root(), 100, system);
    ASSERT_TRUE(traversal);

    const Walked walked = finish(*traversal);

    EXPECT_EQ(failureOf(walked), Failure::unreadable);
    // readable, readable/a.txt, locked (visit and report), c.txt.
    EXPECT_EQ(traversal->count(), 5);
    // The folder that could not be opened has no completed size, not even 0, while its readable
    // neighbour keeps its own.
    EXPECT_THAT(traversal->completedSizes(),
                ElementsAre(Pair(fixture.path("readable"), ::testing::_)));
}

TEST(StorageTraversalTest, DeepUnreadableEntryKeepsOtherSubfoldersAndTheLimitSeesIt) {
    FixtureTree fixture;
    fixture.file("sub/ok.txt", "ok");
    fixture.file("sub/hidden.txt", "hidden");
    ScriptedFileTree system;
    system.failStatus(fixture.path("sub/hidden.txt"), EACCES);
    auto traversal = StorageTraversal::make(fixture.root(), 100, system);
    ASSERT_TRUE(traversal);

    EXPECT_EQ(failureOf(finish(*traversal)), Failure::unreadable);
    // A subfolder with an unreadable entry still completes, without that entry.
    EXPECT_EQ(traversal->completedSizes().at(fixture.path("sub")).bytes, 2);
}

TEST(StorageTraversalTest, UnreadableRootGivesUnreadable) {
    FixtureTree fixture;
    fixture.file("a.txt", "x");
    ScriptedFileTree system;
    system.failOpen(fixture.root(), EACCES);
    // The traversal can still be made for such a root, and the failure comes from a step. A
    // missing root is refused earlier, by make itself.
    EXPECT_EQ(failureOf(measure(fixture.root(), 100, system)), Failure::unreadable);
}

TEST(StorageTraversalTest, FolderThatVanishesMidWalkFailsTheRootButNotTheRest) {
    FixtureTree fixture;
    fixture.file("stays/a.txt", "aa");
    fixture.file("gone/b.txt", "bb");
    fixture.file("gone/deeper/c.txt", "cc");
    ScriptedFileTree system;
    // "gone" vanishes right after the root is listed, wherever the walk's steps are then.
    system.afterListing(fixture.root(), [&] { std::filesystem::remove_all(fixture.path("gone")); });
    auto traversal = StorageTraversal::make(fixture.root(), 100, system);
    ASSERT_TRUE(traversal);

    EXPECT_EQ(failureOf(finish(*traversal)), Failure::unreadable);
    // Holds in either listing order, since the walk goes on past the vanished folder.
    EXPECT_TRUE(traversal->completedSizes().contains(fixture.path("stays")));
}

TEST(StorageTraversalTest, ZeroLengthFilesStillCreateTheDirectFilesEntry) {
    FixtureTree fixture;
    fixture.file("sub/empty-1", "");
    fixture.file("sub/empty-2", "");
    const FolderSize size = sizeOf(measure(fixture.root()));
    // The root has no direct files and so no key for them. In sub two empty files are enough to
    // create the key, with the value 0.
    EXPECT_EQ(size.breakdown, (Sizes{{"sub", 0}}));
    auto traversal = StorageTraversal::make(fixture.root(), 100);
    // The result is not needed here, but the walk must reach its end before sub is among the
    // completed sizes.
    finish(*traversal);
    EXPECT_EQ(traversal->completedSizes().at(fixture.path("sub")).breakdown,
              (Sizes{{"Files in folder", 0}}));
}

TEST(StorageTraversalTest, ChildFolderNamedLikeTheDirectFilesKeyReplacesWhatCameBefore) {
    FixtureTree fixture;
    fixture.file("Files in folder/inner.txt", std::string(3, 'x'));
    fixture.file("direct.txt", std::string(10, 'y'));
    // Whether the direct file is listed before or after the child decides the result.
    auto tree = FileTree::open(fixture.root());
    bool fileFirst = false;
    while (const FileTree::Entry* entry = tree->next()) {
        // Level 1 holds the root's direct children, and the first of them settles the order
        // because there are just two.
        if (entry->level == 1) {
            fileFirst = entry->name == "direct.txt";
            break;
        }
    }

    const FolderSize size = sizeOf(measure(fixture.root()));

    EXPECT_EQ(size.bytes, 13);
    // A direct file adds to the key, while a finished child folder assigns it. With the file
    // first, 10 is replaced by 3; with the child first, 3 grows to 13. The total is 13 either way
    // because it does not come from the breakdown.
    EXPECT_EQ(size.breakdown, (Sizes{{"Files in folder", fileFirst ? 3 : 13}}));
}

TEST(StorageTraversalTest, RootGivenThroughALinkIsMeasuredUnderItsResolvedPath) {
    FixtureTree fixture;
    fixture.file("real/a.txt", "abc");
    fixture.symlink("link", fixture.path("real"));
    fixture.file("file.txt", "x");

    auto traversal = StorageTraversal::make(fixture.path("link/../link/."), 10);
    ASSERT_TRUE(traversal);
    // The dots and the link are gone from the path, so completed sizes and the result use the real
    // location whichever way the root was named.
    EXPECT_EQ(traversal->rootPath(), fixture.path("real"));
    EXPECT_EQ(sizeOf(finish(*traversal)).bytes, 3);
    // A regular file and a missing path give no traversal at all, so callers must check the result
    // of make before stepping.
    EXPECT_FALSE(StorageTraversal::make(fixture.path("file.txt"), 10));
    EXPECT_FALSE(StorageTraversal::make(fixture.path("missing"), 10));
}

TEST(StorageTraversalTest, CloudOnlyFolderAnywhereEndsTheMeasurement) {
    FixtureTree fixture;
    fixture.file("local/a.txt", "a");
    fixture.folder("local/deep/cloud");
    // Two separate scripts, so that the count of opened folders below belongs to the walk with the
    // cloud-only root alone.
    ScriptedFileTree deep;
    deep.setCloudOnly(fixture.path("local/deep/cloud"));
    ScriptedFileTree root;
    root.setCloudOnly(fixture.root());

    // Unlike an unreadable folder, one cloud-only folder three levels down ends the whole walk
    // with its own reason.
    EXPECT_EQ(failureOf(measure(fixture.root(), 100, deep)), Failure::cloudBacked);
    const Walked atRoot = measure(fixture.root(), 100, root);
    EXPECT_EQ(failureOf(atRoot), Failure::cloudBacked);
    EXPECT_EQ(atRoot.steps, 1);
    // Nothing below the cloud-only root was opened.
    EXPECT_EQ(root.opens(), 0);
}

TEST(StorageTraversalTest, FileNameThatIsNotUtf8CountsButIsNotListed) {
    FixtureTree fixture;
    fixture.file("ok.txt", "12");
    // The byte 0xff occurs in no valid UTF-8 text. The file's 5 bytes still count, 2 + 5 = 7, but
    // its name cannot be a key in the list of direct files.
    fixture.file(std::string("bad-\xff.txt"), "12345");
    const FolderSize size = sizeOf(measure(fixture.root()));
    EXPECT_EQ(size.bytes, 7);
    EXPECT_EQ(size.directFileSizes, (Sizes{{"ok.txt", 2}}));
}

TEST(StorageTraversalTest, SumsSaturateInsteadOfOverflowing) {
    FixtureTree fixture;
    fixture.file("huge-1", "");
    fixture.file("sub/huge-2", "");
    fixture.file("negative", "");
    ScriptedFileTree system;
    // The script replaces the real sizes, since the files themselves are empty. This file stays 10
    // bytes below the maximum, and its blocks times 512 come close to it.
    system.setSize(fixture.path("huge-1"), Checked::maximum - 10, Checked::maximum / 512);
    // Another 100 bytes and 1000 blocks, or 512000 bytes, push both sums past the maximum. The
    // file lies in a subfolder, so the limit must also hold when a child's size is added to its
    // parent.
    system.setSize(fixture.path("sub/huge-2"), 100, 1000);
    system.setSize(fixture.path("negative"), -50, -4);

    const FolderSize size = sizeOf(measure(fixture.root(), 100, system));

    EXPECT_EQ(size.bytes, Checked::maximum);
    EXPECT_EQ(size.allocatedBytes, Checked::maximum);
    // A negative size counts as 0, so it cannot pull a sum down.
    EXPECT_EQ(size.directFileSizes->at("negative"), 0);
}

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune
