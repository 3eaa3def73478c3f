/*
 * Checks the lock that keeps a data folder to one holder at a time. Taking it ends in one of three
 * ways: held, held elsewhere, or failed with a reason. A held lock may also carry a notice when
 * the folder can't be written. Real folders in a fixture tree are used, with a faulty file layer
 * where a read-only disk is needed.
 */
#include "app/program/DataFolderLock.h"

#include "support/FaultyFiles.h"
#include "support/FixtureTree.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace kestrune {
namespace {
namespace KESTRUNE_THIS_FILE {

TEST(DataFolderLockTest, TakesTheLockAndFindsItHeldByAnother) {
    FixtureTree tree;
    const std::string folder = tree.path("data/Kestrune");
    const DataFolderLock first = DataFolderLock::take(folder);
    ASSERT_TRUE(first.held);
    EXPECT_FALSE(first.failure);

    // The first lock lives to the end of the test. The second attempt comes from the same process
    // and must be refused all the same.
    const DataFolderLock second = DataFolderLock::take(folder);
    EXPECT_FALSE(second.held);
    EXPECT_TRUE(second.heldElsewhere);
    EXPECT_FALSE(second.failure);
}

TEST(DataFolderLockTest, AFolderThatCannotBeWrittenIsLockedAndSaysSo) {
    FixtureTree tree;
    // The lock file exists beforehand, since a folder that can't be written could not be given
    // one.
    tree.file("data/kestrune.lock", "");
    FaultyFiles files;
    files.failCall("open", 1, EROFS);
    const DataFolderLock lock = DataFolderLock::take(tree.path("data"), files);
    ASSERT_TRUE(lock.held);
    EXPECT_FALSE(lock.failure);
    ASSERT_TRUE(lock.notice());
    EXPECT_NE(lock.notice()->find("can’t write to its data folder “" + tree.path("data") + "”"),
              std::string::npos)
        << *lock.notice();
    // The lock taken despite the error still shuts others out, and a lock on a writable folder
    // carries no notice.
    EXPECT_TRUE(DataFolderLock::take(tree.path("data")).heldElsewhere);
    EXPECT_FALSE(DataFolderLock::take(tree.path("other")).notice());
}

// A lock that cannot be opened is a failure with its reason, never a start without the lock.
TEST(DataFolderLockTest, ALockThatCannotBeOpenedIsAFailure) {
    // Each case prepares a fresh tree and returns the folder to lock. The lambdas capture nothing,
    // so they convert to plain function pointers.
    struct Case {
        const char* name;
        std::string (*arrange)(FixtureTree&);
    };
    const Case cases[] = {
        {"a folder in the lock file's place",
         [](FixtureTree& tree) {
             tree.folder("data/kestrune.lock");
             return tree.path("data");
         }},
        {"a file in the data folder's place",
         [](FixtureTree& tree) {
             tree.file("data", "not a folder");
             return tree.path("data");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FixtureTree tree;
        const DataFolderLock lock = DataFolderLock::take(c.arrange(tree));
        EXPECT_FALSE(lock.held);
        EXPECT_FALSE(lock.heldElsewhere);
        ASSERT_TRUE(lock.failure);
        EXPECT_FALSE(lock.failure->empty());
    }
}

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune
