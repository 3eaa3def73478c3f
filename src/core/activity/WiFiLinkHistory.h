#pragma once

#include "core/activity/SettledTransition.h"
#include "core/activity/SystemActivity.h"

#include <optional>

namespace kestrune {

// Turns readings of whether the Wi-Fi link is up into wifiChanged records that carry only the
// connected flag. A new link state must hold for `delay` seconds; the first reading, and the first
// after an absent one or reset(), is only a starting point.
class WiFiLinkHistory {
public:
    static constexpr double delay = 2.0;

    void reset();

    // Takes one reading (absent when the link state is unknown). True when it differs from the
    // previous reading, so the caller should (re)start its wait before settle(); false for a
    // repeat, which changes nothing.
    bool receive(std::optional<bool> connected, Date time);

    // The record of a link state that has held for the delay, dated when it was first seen.
    std::optional<SystemActivity> settle(Date now);

private:
    std::optional<bool> sample_;
    SettledTransition<bool> tracker_{delay};
};

} // namespace kestrune
