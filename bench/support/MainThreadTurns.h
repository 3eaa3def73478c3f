#pragma once

#include <QCoreApplication>
#include <QEventLoop>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <thread>

namespace kestrune::bench {

// The calling thread's own processor time, so other builds on a shared machine do not count.
inline double threadSeconds() {
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// The main thread's own processor time of one call.
template <class Body> double mainThreadSecondsOf(Body&& body) {
    const double start = threadSeconds();
    body();
    return threadSeconds() - start;
}

// Runs the event loop until `done`, one turn at a time, and returns the longest turn: the longest
// the main thread was held. A turn handles what is pending and never waits; the waits for other
// threads happen between turns, outside the measurement, since on a virtual machine a thread's
// processor clock also counts time the host took while the thread slept.
template <class Done> double longestTurnUntil(Done&& done) {
    double longest = 0;
    while (!done()) {
        longest = std::max(longest, mainThreadSecondsOf([] {
                               QCoreApplication::processEvents(QEventLoop::AllEvents);
                           }));
        if (!done()) {
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    }
    return longest;
}

} // namespace kestrune::bench
