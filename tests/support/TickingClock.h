#pragma once

#include "core/platform/Clock.h"

#include <functional>
#include <vector>

namespace kestrune {

// A clock whose continuous time moves `tick` seconds forward each time it is read, so that code
// checking a deadline between steps meets it after a known number of readings. The wall clock
// stands still; sleeps are recorded, run the hook and return at once.
class TickingClock final : public Clock {
public:
    explicit TickingClock(double tick) : tick_(tick) {}

    Date now() const override { return Date(0); }
    double continuousNow() const override { return tick_ * static_cast<double>(readings_++); }
    bool sleep(double seconds, std::stop_token stop) override {
        sleeps.push_back(seconds);
        if (onSleep) {
            onSleep();
        }
        return !stop.stop_requested();
    }

    std::vector<double> sleeps;
    std::function<void()> onSleep;

private:
    double tick_;
    mutable long readings_ = 0;
};

} // namespace kestrune
