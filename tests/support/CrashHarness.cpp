/*
 * Runs a write again and again, each time in a forked child whose file-system wrapper kills the
 * process after one more call than in the run before. The parent prepares the files, forks, waits,
 * turns the wait status into a CrashOutcome and passes that to the scenario's check. What the
 * write changes in memory stays in the child, so a check can judge it only by what reached the
 * disk. The loop ends early once a run completes, fails or brings the first test failure.
 */
#include "support/CrashHarness.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <exception>
#include <sys/wait.h>
#include <unistd.h>

namespace kestrune {
namespace {

// Passes every call through, then kills the process once the chosen call has taken effect.
class KillingFiles final : public FileSystem {
    // A call that fails has taken effect as well: the kill follows it all the same. Defined
    // first: the overrides below deduce their types from it.
    template <class Call> auto counted(Call&& call) {
        // Counting in a destructor covers a normal return, a void call and an exception alike, and
        // it happens after the base call has finished. With killAfter 3, calls 1 and 2 return to
        // the write, while call 3 changes the disk but its result never arrives.
        struct KillAfter {
            KillingFiles& files;
            ~KillAfter() {
                if (++files.calls_ == files.killAfter_) {
                    ::kill(::getpid(), SIGKILL);
                }
            }
        } killAfter{*this};
        return call();
    }

public:
    KillingFiles(FileSystem& base, int killAfter) : base_(base), killAfter_(killAfter) {}

    int open(const std::string& path, int flags, unsigned mode) override {
        return counted([&] { return base_.open(path, flags, mode); });
    }
    std::size_t read(int fd, void* buffer, std::size_t size) override {
        return counted([&] { return base_.read(fd, buffer, size); });
    }
    std::size_t write(int fd, const void* data, std::size_t size) override {
        return counted([&] { return base_.write(fd, data, size); });
    }
    void fsync(int fd) override {
        counted([&] { base_.fsync(fd); });
    }
    void close(int fd) override {
        counted([&] { base_.close(fd); });
    }
    void fchmod(int fd, unsigned mode) override {
        counted([&] { base_.fchmod(fd, mode); });
    }
    FileStatus fstat(int fd) override {
        return counted([&] { return base_.fstat(fd); });
    }
    std::optional<FileStatus> status(const std::string& path, bool followLinks) override {
        return counted([&] { return base_.status(path, followLinks); });
    }
    void rename(const std::string& from, const std::string& to) override {
        counted([&] { base_.rename(from, to); });
    }
    void renameNoReplace(const std::string& from, const std::string& to) override {
        counted([&] { base_.renameNoReplace(from, to); });
    }
    void unlink(const std::string& path) override {
        counted([&] { base_.unlink(path); });
    }
    void mkdir(const std::string& path, unsigned mode) override {
        counted([&] { base_.mkdir(path, mode); });
    }
    void rmdir(const std::string& path) override {
        counted([&] { base_.rmdir(path); });
    }
    void chmod(const std::string& path, unsigned mode) override {
        counted([&] { base_.chmod(path, mode); });
    }
    std::vector<std::string> list(const std::string& path) override {
        return counted([&] { return base_.list(path); });
    }
    void syncFolder(const std::string& path) override {
        counted([&] { base_.syncFolder(path); });
    }
    std::string readLink(const std::string& path) override {
        return counted([&] { return base_.readLink(path); });
    }

private:
    FileSystem& base_;
    const int killAfter_;
    int calls_ = 0;
};

// The child's side of one run; never returns.
[[noreturn]] void runChild(const CrashScenario& scenario, int killAfter) {
    int code = 0;
    try {
        // Each child builds its own wrapper, so the count starts at 0 in every run.
        KillingFiles fs(FileSystem::real(), killAfter);
        scenario.write(fs);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "the write under test failed: %s\n", error.what());
        code = 1;
    } catch (...) {
        code = 1;
    }
    // No exit handlers or destructors of the test process run in the child.
    ::_exit(code);
}

} // namespace

std::string CrashOutcome::description() const {
    return completed() ? "completed" : "killed after call " + std::to_string(killedAfterCall);
}

// A write that makes 7 calls is killed in runs 1 to 7 and completes in run 8, which returns 7. The
// limit must therefore be at least one above the number of calls.
int killAfterEveryCall(const CrashScenario& scenario) {
    // HasFailure() covers the whole test so far, so an earlier failure must not be mistaken for
    // one from this scenario's check.
    const bool failedBefore = ::testing::Test::HasFailure();
    for (int killAfter = 1; killAfter <= scenario.callLimit; ++killAfter) {
        if (scenario.prepare) {
            scenario.prepare();
        }
        // Output still buffered at the fork would be copied into the child and could appear twice
        // if the child flushed it.
        std::fflush(nullptr);
        const pid_t child = ::fork();
        if (child < 0) {
            ADD_FAILURE() << "fork failed";
            return killAfter - 1;
        }
        if (child == 0) {
            runChild(scenario, killAfter);
        }
        int status = 0;
        // A signal can interrupt the wait. Without the retry, status would keep its 0, which reads
        // as a clean exit and so as a completed run.
        while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
        CrashOutcome outcome;
        if (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) {
            // Only this branch sets the call number; an exit with code 0 leaves it at 0, which
            // means completed.
            outcome.killedAfterCall = killAfter;
        } else if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            ADD_FAILURE() << "the write under test failed in the run killed after call "
                          << killAfter << " (wait status " << status << ")";
            return killAfter - 1;
        }
        if (scenario.check) {
            scenario.check(outcome);
        }
        // One broken state usually breaks the runs after it too; its first report is enough.
        if (outcome.completed() || (!failedBefore && ::testing::Test::HasFailure())) {
            return killAfter - 1;
        }
    }
    ADD_FAILURE() << "the write under test did not complete within " << scenario.callLimit
                  << " file-system calls";
    return scenario.callLimit;
}

} // namespace kestrune
