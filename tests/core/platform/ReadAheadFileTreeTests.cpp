#include "core/platform/ReadAheadFileTree.h"

#include "core/capture/StorageCollector.h"
#include "support/FileTreeVisits.h"
#include "support/FixtureTree.h"
#include "support/HeldFolderTree.h"
#include "support/ScriptedFileTree.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <future>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace kestrune {
namespace {
namespace KESTRUNE_THIS_FILE {

using ::testing::Contains;
using ::testing::Not;
using Visit = FileTree::Visit;

// "kind relative-path level size-or-error".
std::string describe(const FileTree::Entry& entry, const std::string& root) {
    const std::string relative(entry.path.substr(root.size()));
    return visitName(entry.visit) + " " + (relative.empty() ? "." : relative) + " " +
           std::to_string(entry.level) + " " +
           (entry.status ? std::to_string(entry.status->size)
                         : "error " + std::to_string(entry.error));
}

// Every entry described in walk order, skipping the folders named in `skipped` after their
// directory visit, and letting go of the descriptors after every entry when asked.
template <class Tree>
std::vector<std::string> walk(Tree& tree, const std::string& root,
                              const std::set<std::string>& skipped = {},
                              bool closingAfterEach = false) {
    std::vector<std::string> entries;
    while (const FileTree::Entry* entry = tree.next()) {
        entries.push_back(describe(*entry, root));
        if (entry->visit == Visit::directory && skipped.contains(std::string(entry->name))) {
            tree.skip();
        }
        if (closingAfterEach) {
            tree.closeDescriptors();
        }
    }
    return entries;
}

// The walk of the tree alone, its statuses read one by one on the caller's thread.
std::vector<std::string> walkAlone(const std::string& root, FileTreeSystem& system,
                                   const std::set<std::string>& skipped = {}) {
    auto tree = FileTree::open(root, system, FileTree::defaultMaxOpenDescriptors,
                               FileTree::StatusReading::oneByOne);
    EXPECT_TRUE(tree) << root;
    return tree ? walk(*tree, root, skipped) : std::vector<std::string>{};
}

// The threads of this process now.
std::size_t threadCount() {
    const std::filesystem::directory_iterator tasks("/proc/self/task");
    return static_cast<std::size_t>(std::distance(begin(tasks), end(tasks)));
}

// Waits until the process is back to `count` threads: a joined thread leaves the process's list a
// moment after its joiner goes on.
void waitForThreadCount(std::size_t count) {
    while (threadCount() > count) {
        std::this_thread::yield();
    }
}

// A tree with every case the walk reports: a folder of more entries than are held ahead (files of
// distinct sizes, folders, links and a pipe among them), one that cannot be opened, one gone since
// it was listed, an entry gone before its status was read, a listing that fails part way, and a
// chain deeper than the descriptors a bounded walk keeps open.
class ErrorCasesTree {
public:
    ErrorCasesTree() {
        for (int i = 0; i < 700; ++i) {
            if (i % 97 == 0) {
                fixture_.file("wide/sub-" + std::to_string(i) + "/inside.txt", "xy");
            } else {
                fixture_.file("wide/file-" + std::to_string(i),
                              std::string(static_cast<std::size_t>(i % 50), 'x'));
            }
        }
        fixture_.symlink("wide/link-to-folder", fixture_.path("wide/sub-97"));
        fixture_.symlink("wide/dangling", fixture_.path("missing"));
        fixture_.fifo("wide/pipe");
        fixture_.file("locked/secret.txt", "x");
        fixture_.file("vanished/inside.txt", "x");
        for (int i = 0; i < 2000; ++i) {
            fixture_.file("broken/file-" + std::to_string(i), "");
        }
        std::string chain = "deep";
        for (int depth = 0; depth < 8; ++depth) {
            chain += "/level-" + std::to_string(depth);
            fixture_.file(chain + "/file.txt", std::string(static_cast<std::size_t>(depth), 'y'));
        }
    }

    const std::string& root() const { return fixture_.root(); }
    std::string path(const std::string& relative) const { return fixture_.path(relative); }

    // Each walk needs its own: a listing's failure counts its reads.
    void script(ScriptedFileTree& system) const {
        system.failOpen(path("locked"), EACCES);
        system.failOpen(path("vanished"), ENOENT);
        system.failStatus(path("wide/file-300"), ENOENT);
        system.failRead(path("broken"), EIO, 1);
    }

private:
    FixtureTree fixture_;
};

TEST(ReadAheadFileTreeTest, GivesTheEntriesAndOrderOfTheWalkAloneWithItsErrors) {
    const ErrorCasesTree tree;
    ScriptedFileTree aloneSystem;
    tree.script(aloneSystem);
    const std::vector<std::string> expected = walkAlone(tree.root(), aloneSystem);
    for (const std::string& reported : std::vector<std::string>{
             "unreadable /locked 1 error 13", "unreadable /vanished 1 error 2",
          "no status /wide/file-300 2 error 2", "unreadable /broken 1 error 5",
          "symlink /wide/dangling 2 " + std::to_string(tree.path("missing").size())}) {
        ASSERT_THAT(expected, Contains(reported));
    }

    struct Case {
        std::size_t entriesAhead;
        std::size_t maxOpen;
        bool closingAfterEach;
    };
    for (const Case& c : {Case{ReadAheadFileTree::defaultEntriesAhead, 64, false},
                          Case{50, 64, false}, Case{1, 3, false}, Case{50, 3, true}}) {
        SCOPED_TRACE(testing::Message() << c.entriesAhead << " ahead, " << c.maxOpen
                                        << " open, closing: " << c.closingAfterEach);
        ScriptedFileTree system;
        tree.script(system);
        auto ahead = ReadAheadFileTree::open(tree.root(), system, c.maxOpen, c.entriesAhead);
        ASSERT_TRUE(ahead);
        EXPECT_EQ(walk(*ahead, tree.root(), {}, c.closingAfterEach), expected);
        EXPECT_LE(system.mostOpenAtOnce(), static_cast<int>(c.maxOpen));
        ahead.reset();
        EXPECT_EQ(system.openNow(), 0);
    }
}

TEST(ReadAheadFileTreeTest, SkippedFoldersAreLeftOutAndACloudOnlyOneIsNeverOpened) {
    FixtureTree fixture;
    for (const std::string folder : {"cloud", "skipped", "kept"}) {
        for (int i = 0; i < 40; ++i) {
            fixture.file(folder + "/deeper/file-" + std::to_string(i), "abc");
        }
    }
    fixture.folder("cloud-entered/inside");
    const auto script = [&](ScriptedFileTree& system) {
        system.setCloudOnly(fixture.path("cloud"));
        system.setCloudOnly(fixture.path("cloud-entered"));
    };
    const std::string rootName = std::filesystem::path(fixture.root()).filename();
    for (const std::set<std::string>& skipped :
         {std::set<std::string>{"cloud"}, std::set<std::string>{"cloud", "skipped"},
          std::set<std::string>{"cloud", "deeper"}, std::set<std::string>{"cloud", rootName}}) {
        SCOPED_TRACE(testing::PrintToString(skipped));
        ScriptedFileTree aloneSystem;
        script(aloneSystem);
        const std::vector<std::string> expected = walkAlone(fixture.root(), aloneSystem, skipped);
        ScriptedFileTree aheadSystem;
        script(aheadSystem);
        auto ahead = ReadAheadFileTree::open(fixture.root(), aheadSystem);
        ASSERT_TRUE(ahead);

        EXPECT_EQ(walk(*ahead, fixture.root(), skipped), expected);
        EXPECT_THAT(expected, Not(Contains(testing::HasSubstr("/cloud/"))));
        if (skipped.size() == 1) {
            // Nothing else was skipped: the same folders were opened, the cloud-only one not.
            EXPECT_EQ(aheadSystem.opens(), aloneSystem.opens());
        }
    }
}

TEST(ReadAheadFileTreeTest, HoldsNoMoreThanItsBoundAheadOfTheReader) {
    FixtureTree fixture;
    constexpr int files = 3000;
    for (int i = 0; i < files; ++i) {
        fixture.file("big/file-" + std::to_string(i), "");
    }
    constexpr std::size_t entriesAhead = 64;
    ScriptedFileTree system;
    const std::size_t threadsBefore = threadCount();
    auto ahead = ReadAheadFileTree::open(fixture.root(), system,
                                         FileTree::defaultMaxOpenDescriptors, entriesAhead);
    ASSERT_TRUE(ahead);
    constexpr int taken = 100;
    for (int i = 0; i < taken; ++i) {
        ASSERT_TRUE(ahead->next());
    }

    ahead->closeDescriptors();

    // The root's and the folder's, what the reader took, the rest of its block, the block held
    // ahead and the walk's own two batches of statuses read ahead within a folder.
    EXPECT_LE(system.statuses(), 2 + taken + 2 * static_cast<int>(entriesAhead) + 2 * 256);
    EXPECT_EQ(system.openNow(), 0);
    waitForThreadCount(threadsBefore);
    // And it goes on where it was.
    int rest = 0;
    while (ahead->next()) {
        ++rest;
    }
    // The big folder's files and end, the root's end.
    EXPECT_EQ(taken + rest, 1 + 1 + files + 1 + 1);
}

TEST(ReadAheadFileTreeTest, CancelledMeasurementStopsTheWalkAhead) {
    FixtureTree fixture;
    for (int i = 0; i < 3000; ++i) {
        fixture.file("folder-" + std::to_string(i / 100) + "/file-" + std::to_string(i), "ab");
    }
    ScriptedFileTree system;
    ManualClock clock;
    std::stop_source stop;
    // The capture is cancelled during the first pause.
    clock.setSleepHook([&](double) { stop.request_stop(); });
    const std::size_t threadsBefore = threadCount();

    const StorageMeasurementResult result = StorageCollector::measureProgressively(
        fixture.root(), 100, 1'000'000, 64, 0.001, stop.get_token(), clock, system);

    ASSERT_TRUE(std::holds_alternative<StorageMeasurementFailure>(result));
    EXPECT_EQ(std::get<StorageMeasurementFailure>(result), StorageMeasurementFailure::cancelled);
    EXPECT_EQ(system.openNow(), 0);
    waitForThreadCount(threadsBefore);
}

TEST(ReadAheadFileTreeTest, StatusThatDoesNotAnswerHoldsTheWalkAndCancellationStillEndsIt) {
    FixtureTree fixture;
    for (int i = 0; i < 600; ++i) {
        fixture.file("folder-" + std::to_string(i / 100) + "/file-" + std::to_string(i), "abc");
    }
    const std::string held = fixture.path("folder-3/file-350");
    for (const bool cancelled : {false, true}) {
        SCOPED_TRACE(cancelled);
        HeldFolderTree system(held);
        ManualClock clock;
        std::stop_source stop;
        const std::size_t threadsBefore = threadCount();
        auto measured = std::async(std::launch::async, [&] {
            return StorageCollector::measureProgressively(fixture.root(), 100, 1'000'000, 16,
                                                          0.001, stop.get_token(), clock, system);
        });
        system.waitForArrivals(1);
        if (cancelled) {
            stop.request_stop();
        }
        EXPECT_EQ(measured.wait_for(std::chrono::seconds(0)), std::future_status::timeout);

        system.release();
        const StorageMeasurementResult result = measured.get();

        if (cancelled) {
            ASSERT_TRUE(std::holds_alternative<StorageMeasurementFailure>(result));
            EXPECT_EQ(std::get<StorageMeasurementFailure>(result),
                      StorageMeasurementFailure::cancelled);
        } else {
            ASSERT_TRUE(std::holds_alternative<FolderSize>(result));
            EXPECT_EQ(std::get<FolderSize>(result).bytes, 600 * 3);
        }
        waitForThreadCount(threadsBefore);
    }
}

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune
