#pragma once

#include "core/activity/BatteryObservation.h"
#include "core/activity/SettledTransition.h"
#include "core/activity/SystemActivity.h"

#include <optional>
#include <vector>

namespace kestrune {

// Turns the stream of power-source readings into battery records: power connected, switched to
// battery, fully charged and low. A change counts once it has held for `delay` seconds; low and
// fully charged are each reported once until re-armed; a switch to battery or a full charge
// carries the charging interval it ends. The first reading, and the first after an absent one or
// reset(), is only a starting point.
class BatteryHistory {
public:
    static constexpr double delay = 2.0;

    void reset();

    // Takes one reading, absent when no battery can be read. False when nothing changed (a repeat,
    // or absent twice), so no settle is due; true otherwise. An absent reading after a present one
    // forgets everything.
    bool receive(const std::optional<BatteryObservation>& reading, Date time);

    // The records of a change that has held for the delay: none, one, or two (the power change
    // first, then low or fully charged), all dated when the new reading was first seen.
    std::vector<SystemActivity> settle(Date now);

private:
    struct ChargingStart {
        Date time;
        BatteryObservation reading;
    };

    SettledTransition<BatteryObservation> tracker_{delay};
    std::optional<BatteryObservation> sample_;
    bool lowRecorded_ = false;
    bool fullRecorded_ = false;
    std::optional<ChargingStart> chargingStart_;
};

} // namespace kestrune
