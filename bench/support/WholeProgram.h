#pragma once

#include "support/MainThreadTurns.h"

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kestrune {
class AppDelegate;
class AppModel;
class ApplicationWindows;
} // namespace kestrune

namespace kestrune::bench {

class PrivateSession;

// Whether the model is at work: the journal loading, the start, a capture, a save, or the memory
// history's events being made.
bool programBusy(const AppModel& model);

// The program's data folder below this process's XDG_DATA_HOME (or home), made.
std::string programDataFolder();

// The running program, as `runWholeProgram` hands it to its step.
struct ProgramNow {
    AppDelegate& delegate;
    ApplicationWindows& windows;
};

// Runs the whole program in this process as its main() runs it (every service, the windows, the
// tray, the bus and the display QT_QPA_PLATFORM and DISPLAY name). Every turn of its main thread,
// from the event loop's poll returning to its next poll as the outside series traces it, goes to
// `eachTurn` as it ends, on both clocks; the first runs from the program's start to the loop's
// first poll: the services and windows built before the loop runs. `eachTurn` runs inside the
// loop's poll, so it only keeps figures. `step` runs on a timer of the main thread every few
// milliseconds: it drives the program and ends the process (std::_Exit) once it has its figures;
// this returns only when the program ended first. KESTRUNE_BENCH_TURN_LOG logs the long turns
// (bench/README.md). Without `processEndsOnceWritten` a quit tears the model and the services
// down before the process ends, as the program did before.
void runWholeProgram(const std::function<void(const Turn&)>& eachTurn,
                     const std::function<void(ProgramNow&)>& step,
                     bool processEndsOnceWritten = true);

// Whether the moments handed to it have been quiet for `span`: none busy, and, when
// `otherThreadsToo`, the process's other threads have not used a tick of processor time (10 ms,
// what the outside series sees in /proc) meanwhile. A busy moment starts the span again.
class QuietFor {
public:
    explicit QuietFor(std::chrono::steady_clock::duration span, bool otherThreadsToo = false)
        : span_(span), otherThreadsToo_(otherThreadsToo) {}

    bool operator()(bool busy);
    void reset() { since_.reset(); }

private:
    std::chrono::steady_clock::duration span_;
    bool otherThreadsToo_;
    std::optional<std::chrono::steady_clock::time_point> since_;
    double othersAtStart_ = 0;
};

// A whole program's child started in `session`: fresh home and XDG folders under `home`, the
// session's bus and display, and `more`.
std::vector<std::pair<std::string, std::string>>
programEnvironment(const PrivateSession& session, const std::string& home,
                   std::vector<std::pair<std::string, std::string>> more);

} // namespace kestrune::bench
