#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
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

// How long the main thread was held, on both clocks: the wall clock sees what a person waits for
// (a disk read, a lock, a page fault, a synchronous bus call), the thread's processor clock only
// its own work, which other processes on a loaded machine do not inflate.
struct Turn {
    double wall = 0;
    double processor = 0;

    // Keeps the longest of each clock.
    void keepLongest(const Turn& other) {
        wall = std::max(wall, other.wall);
        processor = std::max(processor, other.processor);
    }
    // Keeps the shortest of each clock; start from `unmeasured()`.
    void keepShortest(const Turn& other) {
        wall = std::min(wall, other.wall);
        processor = std::min(processor, other.processor);
    }
    static Turn unmeasured() { return {1e9, 1e9}; }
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

// Writes a turn longer than the log's threshold to stderr with its start and end on the
// monotonic clock (which steady_clock reads on Linux), to find it in a `perf record -k
// CLOCK_MONOTONIC` of the same run.
inline void logLongTurn(std::chrono::steady_clock::time_point start,
                        std::chrono::steady_clock::time_point end, double processor) {
    const double wall = std::chrono::duration<double>(end - start).count();
    if (wall <= turnLogThreshold()) {
        return;
    }
    const auto seconds = [](std::chrono::steady_clock::time_point at) {
        return std::chrono::duration<double>(at.time_since_epoch()).count();
    };
    std::fprintf(stderr, "turn %.3f..%.3f s: %.1f ms wall, %.1f ms cpu\n", seconds(start),
                 seconds(end), wall * 1e3, processor * 1e3);
}

// One call of `body` on both clocks.
template <class Body> Turn mainThreadSecondsOf(Body&& body) {
    const auto wallStart = std::chrono::steady_clock::now();
    const double start = threadSeconds();
    body();
    const double processor = threadSeconds() - start;
    const auto wallEnd = std::chrono::steady_clock::now();
    logLongTurn(wallStart, wallEnd, processor);
    return {std::chrono::duration<double>(wallEnd - wallStart).count(), processor};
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
