#pragma once

#include "core/platform/Clock.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <set>

namespace kestrune {

// A clock that moves only when a test moves it, and whose sleeps wait, on their own threads,
// until it has been moved past their end (or their stop is requested): a test decides when a
// bounded wait gives up, without waiting for real time.
class SteppedClock final : public Clock {
public:
    explicit SteppedClock(Date now = Date(0)) : now_(now) {}

    Date now() const override {
        std::lock_guard lock(mutex_);
        return now_;
    }
    double continuousNow() const override {
        std::lock_guard lock(mutex_);
        return continuous_;
    }
    bool sleep(double seconds, std::stop_token stop) override {
        if (stop.stop_requested()) {
            return false;
        }
        if (!(seconds > 0)) {
            return true;
        }
        std::unique_lock lock(mutex_);
        const double end = continuous_ + seconds;
        const auto waiting = ends_.insert(end);
        changed_.notify_all();
        const bool reached = changed_.wait(lock, stop, [&] { return continuous_ >= end; });
        ends_.erase(waiting);
        changed_.notify_all();
        return reached;
    }

    // Moves both clocks forward and wakes the sleeps whose end it reaches.
    void advance(double seconds) {
        {
            std::lock_guard lock(mutex_);
            continuous_ += seconds;
            now_ = now_.addingSeconds(seconds);
        }
        changed_.notify_all();
    }
    // How many sleeps wait for time to pass now (not those whose end has come and that are
    // about to go on).
    int sleeping() const {
        std::lock_guard lock(mutex_);
        return waitingForTime();
    }
    // Waits until at least `count` sleeps wait for time to pass: moving the clock then wakes
    // them, and a test never moves it past a sleeper that has not looked yet.
    void waitForSleeps(int count) const {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return waitingForTime() >= count; });
    }
    // The same, or until `done` holds; whoever makes it hold calls wake(). True when the sleeps
    // wait.
    template <class Done> bool waitForSleepsOr(int count, Done done) const {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return waitingForTime() >= count || done(); });
        return waitingForTime() >= count;
    }
    void wake() {
        // Taken once, so that a waiter between its look and its wait still hears it.
        { std::lock_guard lock(mutex_); }
        changed_.notify_all();
    }

private:
    int waitingForTime() const {
        return static_cast<int>(std::count_if(ends_.begin(), ends_.end(),
                                              [&](double end) { return end > continuous_; }));
    }

    mutable std::mutex mutex_;
    mutable std::condition_variable_any changed_;
    Date now_;
    double continuous_ = 0;
    // The end of every sleep that waits.
    std::multiset<double> ends_;
};

} // namespace kestrune
