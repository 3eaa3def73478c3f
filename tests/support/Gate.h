#pragma once

#include <condition_variable>
#include <mutex>

namespace kestrune {

// Where a fake's work, running on another thread, can be held: between hold() and release()
// every pass() waits, so that a test changes things on the main thread meanwhile.
class Gate {
public:
    void hold() {
        std::lock_guard lock(mutex_);
        held_ = true;
    }
    void release() {
        {
            std::lock_guard lock(mutex_);
            held_ = false;
        }
        changed_.notify_all();
    }

    // Counts the arrival, then waits while held.
    void pass() const {
        std::unique_lock lock(mutex_);
        ++arrivals_;
        changed_.notify_all();
        changed_.wait(lock, [this] { return !held_; });
    }

    // Waits until `count` passes have begun.
    void waitForArrivals(int count) const {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return arrivals_ >= count; });
    }
    int arrivals() const {
        std::lock_guard lock(mutex_);
        return arrivals_;
    }

private:
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    bool held_ = false;
    mutable int arrivals_ = 0;
};

} // namespace kestrune
