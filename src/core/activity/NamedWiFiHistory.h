#pragma once

#include "core/activity/SettledTransition.h"
#include "core/activity/SystemActivity.h"
#include "core/activity/WiFiContext.h"

#include <optional>

namespace kestrune {

// Turns Wi-Fi observations into wifiChanged records when the computer joins Wi-Fi, leaves it or
// switches networks, once the new state has held for `delay` seconds. Only the link flag and the
// network name count as a change. Two things re-baseline without a record: the first observation,
// and a name appearing or vanishing while connected (the names switch or permission changed).
//
// A plain value with no locking; its owner uses it from one thread.
class NamedWiFiHistory {
public:
    static constexpr double delay = 2.0;

    // Forgets everything: the next observation is a new starting point.
    void reset();

    // Takes one observation (absent when there is no Wi-Fi reading). True when the caller's
    // settle wait is obsolete: cancel it and, for a present observation, wait the delay again
    // before settle(). False leaves any pending wait as it is.
    bool receive(const std::optional<WiFiObservation>& observation, Date time);

    // The record of a change that has held for the delay, dated when it was first seen.
    std::optional<SystemActivity> settle(Date now);

private:
    void rebaseline(const WiFiObservation& observation);

    SettledTransition<WiFiObservation> tracker_{delay};
    // The last observation taken in; repeats keep its details, not the newer ones.
    std::optional<WiFiObservation> sample_;
};

} // namespace kestrune
