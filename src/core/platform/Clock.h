#pragma once

#include "core/platform/Date.h"

#include <functional>
#include <mutex>
#include <stop_token>
#include <vector>

namespace kestrune {

// Where the system gets the time and waits. All operations may be called from any thread.
class Clock {
public:
    Clock() = default;
    virtual ~Clock() = default;
    Clock(const Clock&) = delete;
    Clock& operator=(const Clock&) = delete;

    // The wall clock: it can jump when the user or the network changes the time.
    virtual Date now() const = 0;
    // Seconds on a clock that never goes back and keeps running while the computer sleeps.
    // Only differences between two readings mean anything.
    virtual double continuousNow() const = 0;
    // Waits for the given seconds of continuous time. Returns false as soon as stop is requested
    // (also when it already was), true once the time has passed. Zero, negative or NaN seconds
    // do not wait.
    virtual bool sleep(double seconds, std::stop_token stop) = 0;
};

// The real clocks: CLOCK_REALTIME and CLOCK_BOOTTIME.
class SystemClock final : public Clock {
public:
    Date now() const override;
    double continuousNow() const override;
    bool sleep(double seconds, std::stop_token stop) override;
};

// The process-wide SystemClock.
Clock& systemClock();

// A clock that moves only when told to, for tests and benchmarks. sleep() never waits: it records
// the request, moves both clocks forward by it and returns at once.
class ManualClock final : public Clock {
public:
    explicit ManualClock(Date now = Date(0), double continuous = 0);

    Date now() const override;
    double continuousNow() const override;
    // Returns false without moving the clock when stop was already requested. Otherwise moves
    // both clocks, runs the sleep hook (which may request stop) and returns !stop_requested().
    bool sleep(double seconds, std::stop_token stop) override;

    void setNow(Date now);
    void setContinuous(double seconds);
    // Moves the wall clock and the continuous clock forward together.
    void advance(double seconds);

    // Every requested sleep in order, cancelled ones included.
    std::vector<double> sleeps() const;
    // Called after each sleep has moved the clock, outside the clock's lock, so the hook may read
    // or move the clock, or request stop to end a loop under test.
    void setSleepHook(std::function<void(double seconds)> hook);

private:
    mutable std::mutex mutex_;
    Date now_;
    double continuous_;
    std::vector<double> sleeps_;
    std::function<void(double)> hook_;
};

} // namespace kestrune
