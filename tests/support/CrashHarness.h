#pragma once

#include "core/platform/Files.h"

#include <functional>
#include <string>

namespace kestrune {

// How one run of a write under test ended.
struct CrashOutcome {
    // The run was killed right after this file-system call (1 = the first); 0 when it completed.
    int killedAfterCall = 0;

    bool completed() const { return killedAfterCall == 0; }
    // "killed after call 7" or "completed", for failure messages.
    std::string description() const;
};

// A write killed at every point where it touches the disk. Each run forks a child that performs
// `write` through a FileSystem which kills the child with SIGKILL right after its nth call, for
// n = 1, 2, ... until a run completes without reaching its nth call.
struct CrashScenario {
    // In the test process before every run: puts the files back as they were before the write.
    std::function<void()> prepare;
    // In the child: the write under test, through `fs` only. An exception fails the test.
    std::function<void(FileSystem& fs)> write;
    // In the test process after every run, killed or completed: the checks of what is on disk
    // (use EXPECT_*/ASSERT_*). It may recover and inspect the files; `prepare` runs again next.
    std::function<void(const CrashOutcome&)> check;
    // A run that still has not completed after this many calls fails the test.
    int callLimit = 5000;
};

// Runs the scenario and returns the number of runs that were killed: the file-system calls the
// completed write made. Failures are reported through GoogleTest.
int killAfterEveryCall(const CrashScenario& scenario);

} // namespace kestrune
