#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <limits>
#include <string>
#include <thread>

namespace kestrune::bench {

// The calling thread's own processor time, so other builds on a shared machine do not count.
inline double threadSeconds() {
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// What the kernel counted of the calling thread: the seconds it waited for a processor while it
// could run (/proc/thread-self/schedstat's run delay, which other processes' load makes), and
// how many times it gave up its processor to wait (a lock, a condition, a disk read, a page the
// disk had to bring: getrusage's voluntary context switches).
struct ThreadWaits {
    double waitedForProcessor = 0;
    std::int64_t voluntarySwitches = 0;
};

inline ThreadWaits threadWaits() {
    ThreadWaits waits;
    // Kept open per thread: the file is generated anew at each read from its start.
    static thread_local const int schedstat =
        ::open("/proc/thread-self/schedstat", O_RDONLY | O_CLOEXEC);
    char text[128];
    const ssize_t read = schedstat >= 0 ? ::pread(schedstat, text, sizeof text - 1, 0) : -1;
    std::uint64_t running = 0;
    std::uint64_t delayed = 0;
    if (read > 0) {
        text[read] = '\0';
        if (std::sscanf(text, "%" SCNu64 " %" SCNu64, &running, &delayed) == 2) {
            waits.waitedForProcessor = static_cast<double>(delayed) * 1e-9;
        }
    }
    rusage usage{};
    if (::getrusage(RUSAGE_THREAD, &usage) == 0) {
        waits.voluntarySwitches = usage.ru_nvcsw;
    }
    return waits;
}

// How long the main thread was held, on both clocks: the wall clock sees what a person waits for
// (a disk read, a lock, a page fault, a synchronous bus call), the thread's processor clock only
// its own work, which other processes on a loaded machine do not inflate. `slept` is the part of
// the wall time the thread neither ran nor waited for a processor: it waited on something (a lock,
// another thread, the disk), `waits` how many times it did.
struct Turn {
    double wall = 0;
    double processor = 0;
    double slept = 0;
    std::int64_t waits = 0;

    // Keeps the longest of each clock, and the most sleep.
    void keepLongest(const Turn& other) {
        wall = std::max(wall, other.wall);
        processor = std::max(processor, other.processor);
        slept = std::max(slept, other.slept);
        waits = std::max(waits, other.waits);
    }
    // Keeps the shortest of each clock; start from `unmeasured()`.
    void keepShortest(const Turn& other) {
        wall = std::min(wall, other.wall);
        processor = std::min(processor, other.processor);
        slept = std::min(slept, other.slept);
        waits = std::min(waits, other.waits);
    }
    static Turn unmeasured() { return {1e9, 1e9, 1e9, std::numeric_limits<std::int64_t>::max()}; }
};

inline Turn longest(Turn a, const Turn& b) {
    a.keepLongest(b);
    return a;
}

// The turns KESTRUNE_BENCH_TURN_LOG asks for on stderr: those longer than its value in
// milliseconds (16 when it is not a number); none when it is not set.
inline double turnLogThreshold() {
    static const double threshold = [] {
        const char* wanted = std::getenv("KESTRUNE_BENCH_TURN_LOG");
        if (wanted == nullptr) {
            return std::numeric_limits<double>::infinity();
        }
        const double milliseconds = std::atof(wanted);
        return (milliseconds > 0 ? milliseconds : 16) / 1e3;
    }();
    return threshold;
}

// Writes a turn longer than the log's threshold, or one that slept, to stderr with its start and
// end on the monotonic clock (which steady_clock reads on Linux), to find it in a `perf record -k
// CLOCK_MONOTONIC` of the same run.
inline void logLongTurn(std::chrono::steady_clock::time_point start,
                        std::chrono::steady_clock::time_point end, const Turn& turn) {
    if (turn.wall <= turnLogThreshold() && !(turn.waits > 0 && std::isfinite(turnLogThreshold()))) {
        return;
    }
    const auto seconds = [](std::chrono::steady_clock::time_point at) {
        return std::chrono::duration<double>(at.time_since_epoch()).count();
    };
    std::fprintf(stderr,
                 "turn %.6f..%.6f s: %.1f ms wall, %.1f ms cpu, slept %.2f ms in %" PRId64
                 " waits\n",
                 seconds(start), seconds(end), turn.wall * 1e3, turn.processor * 1e3,
                 turn.slept * 1e3, turn.waits);
}

// With KESTRUNE_BENCH_TURN_LOG, writes the span of what the logged turns belong to (an
// interaction from its input until quiet) to stderr on the monotonic clock, as `logLongTurn` does.
inline void logSpan(const char* name, std::chrono::steady_clock::time_point start,
                    std::chrono::steady_clock::time_point end) {
    if (!std::isfinite(turnLogThreshold())) {
        return;
    }
    const auto seconds = [](std::chrono::steady_clock::time_point at) {
        return std::chrono::duration<double>(at.time_since_epoch()).count();
    };
    std::fprintf(stderr, "%s %.6f..%.6f s\n", name, seconds(start), seconds(end));
}

// A turn measured between two moments of the main thread: its clocks and the kernel's counts at
// the first, compared with them at the second.
class TurnClock {
public:
    TurnClock() { restart(); }

    // The turn from the last start (or restart) to now; starts the next one now.
    Turn lap() {
        const auto wall = std::chrono::steady_clock::now();
        const double processor = threadSeconds();
        const ThreadWaits waits = threadWaits();
        Turn turn;
        turn.wall = std::chrono::duration<double>(wall - wall_).count();
        turn.processor = processor - processor_;
        turn.waits = waits.voluntarySwitches - waits_.voluntarySwitches;
        turn.slept = turn.waits > 0
                         ? std::max(0.0, turn.wall - turn.processor -
                                             (waits.waitedForProcessor - waits_.waitedForProcessor))
                         : 0;
        logLongTurn(wall_, wall, turn);
        wall_ = wall;
        processor_ = processor;
        waits_ = waits;
        return turn;
    }
    void restart() {
        waits_ = threadWaits();
        processor_ = threadSeconds();
        wall_ = std::chrono::steady_clock::now();
    }

private:
    std::chrono::steady_clock::time_point wall_;
    double processor_ = 0;
    ThreadWaits waits_;
};

// One call of `body` on both clocks.
template <class Body> Turn mainThreadSecondsOf(Body&& body) {
    TurnClock clock;
    body();
    return clock.lap();
}

// One turn of the event loop as the program's own loop runs it: what is pending, and the objects
// whose deletion was deferred, which processEvents outside a running loop leaves alive (a view
// left would go on answering every change while hidden).
inline void eventLoopTurn() {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Runs the event loop until `done`, one turn at a time, and returns the longest turn on each
// clock: the longest the main thread was held. A turn handles what is pending and never waits;
// the waits for other threads happen between turns, outside the measurement, since on a virtual
// machine a thread's processor clock also counts time the host took while the thread slept.
template <class Done> Turn longestTurnUntil(Done&& done) {
    Turn most;
    while (!done()) {
        most.keepLongest(mainThreadSecondsOf(eventLoopTurn));
        if (!done()) {
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    }
    return most;
}

// The event loop's turns for a while after an action, the longest on each clock: a list lays
// itself out and paints in later passes.
inline Turn longestTurnsFor(std::chrono::milliseconds span) {
    const auto end = std::chrono::steady_clock::now() + span;
    return longestTurnUntil([end] { return std::chrono::steady_clock::now() >= end; });
}

// The one-minute load average over the processors, from /proc/loadavg.
inline double loadPerProcessor() {
    std::ifstream in("/proc/loadavg");
    double load = 0;
    in >> load;
    const unsigned processors = std::max(1U, std::thread::hardware_concurrency());
    return load / processors;
}

// Which clock a goal is judged on: wall time when the machine is quiet (a quarter of its
// processors busy at most), the main thread's processor time under load, where others' work
// lands in wall time. KESTRUNE_BENCH_JUDGE=wall or =processor decides instead.
inline bool judgedOnWall() {
    if (const char* judge = std::getenv("KESTRUNE_BENCH_JUDGE")) {
        return std::string(judge) == "wall";
    }
    return loadPerProcessor() <= 0.25;
}

inline double judged(const Turn& turn) {
    return judgedOnWall() ? turn.wall : turn.processor;
}

// Sets <name>_wall_ms, <name>_cpu_ms and, with a goal, <name>_goal_ms and <name>_meets_goal (1 or
// 0, on the judged clock); "judged_on_wall" says which clock that was (1 wall, 0 processor) and
// "load_per_cpu" the load it was judged under.
inline void reportTurn(benchmark::State& state, const std::string& name, const Turn& turn,
                       double goalMs = 0) {
    state.counters[name + "_wall_ms"] = turn.wall * 1e3;
    state.counters[name + "_cpu_ms"] = turn.processor * 1e3;
    const bool onWall = judgedOnWall();
    state.counters["judged_on_wall"] = onWall ? 1 : 0;
    state.counters["load_per_cpu"] = loadPerProcessor();
    if (goalMs > 0) {
        state.counters[name + "_goal_ms"] = goalMs;
        state.counters[name + "_meets_goal"] = judged(turn) * 1e3 <= goalMs ? 1 : 0;
    }
}

} // namespace kestrune::bench
