/*
 * Checks that a lock file admits one holder at a time, and what an attempt leaves behind when it
 * wins, loses or fails. Attempts within one process stand in for two running copies: an empty
 * optional means the lock is taken, while other failures throw FileError. Calls counted through
 * FaultyFiles show that descriptors are closed and that a loser writes nothing.
 */
#include "core/platform/ProcessLock.h"

#include "support/FaultyFiles.h"
#include "support/FileChecks.h"
#include "support/FixtureTree.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <optional>
#include <sys/stat.h>

namespace kestrune {
namespace {
namespace KESTRUNE_THIS_FILE {

TEST(ProcessLockTest, ASecondLockOnTheSameFileFailsWhileTheFirstIsHeldAndSucceedsAfterRelease) {
    FixtureTree tree;
    const std::string path = tree.path("kestrune.lock");
    std::optional<ProcessLock> first = ProcessLock::tryAcquire(path);
    ASSERT_TRUE(first);
    EXPECT_FALSE(ProcessLock::tryAcquire(path));

    // Moving the lock keeps it held.
    std::optional<ProcessLock> moved = std::move(first);
    // The moved-from optional still contains a lock object. Destroying that object must not
    // release the lock that now belongs to the other one.
    first.reset();
    EXPECT_FALSE(ProcessLock::tryAcquire(path));

    moved.reset();
    std::optional<ProcessLock> second = ProcessLock::tryAcquire(path);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->path(), path);
    // The file stays for the next holder.
    EXPECT_TRUE(Files::exists(path));
}

TEST(ProcessLockTest, TheLockFileHasMode0600WhateverTheUmask) {
    // A creation mode alone can't pass: under mask 0277 a requested 0600 becomes 0400, so the mode
    // has to be set after the file is opened.
    for (mode_t mask : {0000, 0022, 0077, 0277}) {
        SCOPED_TRACE(mask);
        FixtureTree tree;
        const std::string path = tree.path("kestrune.lock");
        // Set after the tree is built, so the mask doesn't affect the fixture's own folder.
        UmaskGuard umask(mask);
        std::optional<ProcessLock> lock = ProcessLock::tryAcquire(path);
        ASSERT_TRUE(lock);
        EXPECT_EQ(modeOf(path), 0600u);
    }
}

TEST(ProcessLockTest, ACopyThatFindsTheLockTakenLeavesTheFileAsItWas) {
    FixtureTree tree;
    const std::string path = tree.path("kestrune.lock");
    std::optional<ProcessLock> holder = ProcessLock::tryAcquire(path);
    ASSERT_TRUE(holder);
    // 0644 differs from the 0600 that a successful attempt sets, so a loser that changed the mode
    // would be noticed.
    ASSERT_EQ(::chmod(path.c_str(), 0644), 0);
    FaultyFiles files;

    EXPECT_FALSE(ProcessLock::tryAcquire(path, files));
    EXPECT_EQ(modeOf(path), 0644u);
    EXPECT_EQ(contents(path), "");
    EXPECT_EQ(files.calls("fchmod"), 0);
    // The losing attempt must close the descriptor it opened to try the lock.
    EXPECT_EQ(files.calls("close"), 1);
}

TEST(ProcessLockTest, ALockFileThatCannotBeWrittenIsLockedReadOnly) {
    for (const int code : {EROFS, EACCES}) {
        SCOPED_TRACE(code);
        FixtureTree tree;
        const std::string path = tree.path("kestrune.lock");
        tree.file("kestrune.lock", "");
        ::chmod(path.c_str(), 0444);
        FaultyFiles files;
        // Only the first open fails, so a second one for reading alone can still succeed.
        files.failCall("open", 1, code);
        std::optional<ProcessLock> lock = ProcessLock::tryAcquire(path, files);
        ASSERT_TRUE(lock);
        EXPECT_TRUE(lock->readOnly());
        EXPECT_FALSE(ProcessLock::tryAcquire(path)) << "a second copy finds it held";
        EXPECT_EQ(files.calls("fchmod"), 0) << "nothing is written";
        lock.reset();
        EXPECT_TRUE(ProcessLock::tryAcquire(path));
    }
    // Without a lock file to read, a folder that cannot be written still fails.
    FixtureTree tree;
    FaultyFiles files;
    files.failPath("open", "kestrune.lock", EROFS);
    EXPECT_THROW(ProcessLock::tryAcquire(tree.path("kestrune.lock"), files), FileError);
}

TEST(ProcessLockTest, FailuresThrowAndLeaveNoDescriptorOpen) {
    FixtureTree tree;
    try {
        ProcessLock::tryAcquire(tree.path("missing/kestrune.lock"));
        ADD_FAILURE() << "no FileError thrown";
    } catch (const FileError& error) {
        EXPECT_EQ(error.code, ENOENT);
    }

    FaultyFiles files;
    // fstat fails when the file is already open, so the error path has a descriptor to close; the
    // count below shows that it does.
    files.failCall("fstat", 1, EIO);
    EXPECT_THROW(ProcessLock::tryAcquire(tree.path("kestrune.lock"), files), FileError);
    EXPECT_EQ(files.calls("close"), 1);
    // The failed attempt let its lock go.
    EXPECT_TRUE(ProcessLock::tryAcquire(tree.path("kestrune.lock")));
}

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune
