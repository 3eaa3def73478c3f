/*
 * Receives raw power readings, lets a tracker decide when a change has held, and turns each
 * settled change into records. The caller passes readings to receive and later calls settle, which
 * compares the settled readings on either side of the change. Two flags hold back repeated low and
 * fully charged events, and a remembered charging start supplies the interval that a later
 * unplugging or full charge closes.
 */
#include "core/activity/BatteryHistory.h"

namespace kestrune {

namespace {

// A settled reading on battery power below this, after one at this or more, is low.
constexpr std::int64_t lowThreshold = 20;
// Low is re-armed at this or more, on external power only.
constexpr std::int64_t lowRearm = 25;
// Fully charged is re-armed at this or less, on either power source.
constexpr std::int64_t fullRearm = 94;

// An unknown charging state on external power counts as charging, so an interval is not started
// from a reading that may already have been part of it.
bool countsAsCharging(const BatteryObservation& reading) {
    return reading.externalPower && reading.charging.value_or(true);
}

} // namespace

void BatteryHistory::reset() {
    tracker_.reset();
    sample_.reset();
    lowRecorded_ = false;
    fullRecorded_ = false;
    chargingStart_.reset();
}

bool BatteryHistory::receive(const std::optional<BatteryObservation>& reading, Date time) {
    if (!reading) {
        if (!sample_) {
            return false;
        }
        reset();
        return true;
    }
    if (sample_ == reading) {
        return false;
    }
    // A first reading sets the flags from its own state. Starting at 15 on battery, then settling
    // at 22 and at 18, reports no low, because the battery was low from the outset.
    if (!sample_) {
        tracker_ = SettledTransition<BatteryObservation>(delay, *reading);
        lowRecorded_ = reading->percentage && *reading->percentage < lowThreshold;
        fullRecorded_ = reading->fullyCharged == true;
    }
    sample_ = reading;
    tracker_.receive(*reading, time);
    return true;
}

std::vector<SystemActivity> BatteryHistory::settle(Date now) {
    const auto transition = tracker_.settle(now);
    if (!transition) {
        return {};
    }
    const BatteryObservation& before = transition->before;
    const BatteryObservation& after = transition->after;
    const Date firstObserved = transition->firstObserved;

    // Built before the charging start may be cleared below.
    std::optional<ObservedSession> session;
    // Unplugging or a full charge closes the interval. It ends when the new reading was first
    // seen, not when it settled.
    if (chargingStart_ && (!after.externalPower || after.fullyCharged == true)) {
        session = ObservedSession::make(chargingStart_->time, firstObserved,
                                        chargingStart_->reading, after);
    }

    // Charging that stops on external power without a full charge drops the start, so that
    // interval is not reported. A start already held is kept, which lets one interval span many
    // percentage changes.
    if (after.externalPower && after.charging == true) {
        if (!chargingStart_ && !countsAsCharging(before)) {
            chargingStart_ = ChargingStart{firstObserved, after};
        }
    } else {
        chargingStart_.reset();
    }

    std::vector<BatteryActivity::Kind> kinds;
    if (before.externalPower != after.externalPower) {
        kinds.push_back(after.externalPower ? BatteryActivity::Kind::powerConnected
                                            : BatteryActivity::Kind::switchedToBattery);
    }

    // The gap between the thresholds stops flapping. After a low at 19, charging to 24 and
    // draining to 19 again stays silent, while reaching 25 on external power re-arms it. Likewise
    // 100, 95, 100 gives one full charge.
    if (after.percentage) {
        if (*after.percentage >= lowRearm && after.externalPower) {
            lowRecorded_ = false;
        }
        if (*after.percentage <= fullRearm) {
            fullRecorded_ = false;
        }
    }

    // A full charge needs an earlier reading that explicitly said not full; an unknown one is not
    // enough. Low needs a crossing: 20 to 19 reports, 30 to 20 does not. Going from 60 on external
    // power to 15 on battery yields the switch and then low.
    if (after.externalPower) {
        if (after.fullyCharged == true && before.fullyCharged == false && !fullRecorded_) {
            kinds.push_back(BatteryActivity::Kind::fullyCharged);
            fullRecorded_ = true;
        }
    } else if (after.percentage && before.percentage && *before.percentage >= lowThreshold &&
               *after.percentage < lowThreshold && !lowRecorded_) {
        kinds.push_back(BatteryActivity::Kind::low);
        lowRecorded_ = true;
    }

    std::vector<SystemActivity> records;
    records.reserve(kinds.size());
    // Records of one change share date, readings and session; only the identifier and the kind
    // differ.
    for (const auto kind : kinds) {
        auto record = SystemActivity::make(Uuid::random(), firstObserved,
                                           SystemActivity::Kind::batteryChanged);
        record.batteryActivity = BatteryActivity{kind, before, session, after};
        records.push_back(std::move(record));
    }
    return records;
}

} // namespace kestrune
