#pragma once

#include "core/activity/BatteryObservation.h"
#include "core/activity/SystemActivity.h"

#include <optional>

namespace kestrune {

// Turns sleep and wake notifications into records and pairs each wake with the sleep before it.
// The interval is the one between the two notifications; it does not measure sleep itself. The
// open sleep start lives only in memory.
class SleepHistory {
public:
    // Forgets the open sleep start: a later wake then carries no interval.
    void reset() { start_.reset(); }

    // The record of one notification, dated `time`, with `battery` as its power observation.
    // A sleep opens the start unless one is open already (repeated sleeps never move it); a wake
    // closes it, and carries the interval when it is not dated before the start.
    SystemActivity receive(SystemActivity::Kind kind, Date time,
                           std::optional<BatteryObservation> battery);

private:
    struct Start {
        Date time;
        std::optional<BatteryObservation> battery;
    };

    std::optional<Start> start_;
};

} // namespace kestrune
