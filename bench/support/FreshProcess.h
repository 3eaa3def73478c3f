#pragma once

#include <benchmark/benchmark.h>

#include <sys/types.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kestrune::bench {

// A benchmark that runs in a fresh process of its own: this program started again through
// posix_spawn with only `childBenchmark` selected and `environment` added to its own, its
// standard output sent to /dev/null (its report would mix with the parent's). Returns the
// monotonic time at which it was reaped, whether it was, and whether it exited with 0.
struct FreshRun {
    bool reaped = false;
    bool succeeded = false;
    double endedAt = 0;
};
FreshRun runFreshProcess(const std::string& childBenchmark,
                         const std::vector<std::pair<std::string, std::string>>& environment);

// The same process started and left running: its id, or -1 when it did not start.
pid_t startFreshProcess(const std::string& childBenchmark,
                        const std::vector<std::pair<std::string, std::string>>& environment);
// Waits for such a process to end.
FreshRun reapFreshProcess(pid_t child);
// Waits until `file` exists, for as long as `child` runs: false (the child reaped) when it ended
// first.
bool waitForFileOf(pid_t child, const std::string& file);

// Registers the child's side of such a benchmark, `name` running `child` once, only in a process
// whose environment sets `variable` (the parent sets it for the child); true then. For a
// namespace-scope constant, so that it registers as the program starts.
bool registerChildWhenSet(const char* variable, const char* name, void (*child)(benchmark::State&));

// Fresh home and XDG folders under `base` (emptied first) for a child, as a person's first start
// has them: HOME, XDG_CONFIG_HOME, XDG_DATA_HOME, XDG_CACHE_HOME and XDG_RUNTIME_DIR.
std::vector<std::pair<std::string, std::string>> throwawayHome(const std::string& base);

// The monotonic clock in seconds, comparable between processes of one machine.
double monotonicSeconds();

// The servers a whole program needs around it, as the smoke test gives them: a dbus-daemon of its
// own listening in `base` (no service activation, so nothing of the machine's desktop starts) and
// an Xvfb server of its own. Both end with the object. `environment()` names them for a child.
// With four processors or more the display server has the last of them to itself and a child
// started with `environment()` runs on the others (FreshProcess.cpp says why).
class PrivateSession {
public:
    explicit PrivateSession(const std::string& base);
    ~PrivateSession();
    PrivateSession(const PrivateSession&) = delete;
    PrivateSession& operator=(const PrivateSession&) = delete;

    // False when a server did not start; the benchmark then says so.
    bool ready() const { return bus_ > 0 && display_ > 0; }
    // DBUS_SESSION_BUS_ADDRESS, DISPLAY and QT_QPA_PLATFORM=xcb, and the processors a child runs
    // on when the display server keeps one.
    std::vector<std::pair<std::string, std::string>> environment() const;

private:
    std::string base_;
    int bus_ = -1;
    int display_ = -1;
    int displayNumber_ = -1;
    // Empty when the display server shares the processors.
    std::string programProcessors_;
    // The pipes the servers said they were ready in, open while they run.
    int busOutput_ = -1;
    int displayOutput_ = -1;
};

} // namespace kestrune::bench
