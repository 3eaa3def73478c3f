/*
 * Keeps the latest link reading beside a tracker that decides when a change has lasted; receive()
 * feeds the tracker and settle() turns its transition into a record.
 */
#include "core/activity/WiFiLinkHistory.h"

namespace kestrune {

void WiFiLinkHistory::reset() {
    sample_.reset();
    tracker_.reset();
}

bool WiFiLinkHistory::receive(std::optional<bool> connected, Date time) {
    if (connected == sample_) {
        return false;
    }
    // Dropping the sample as well makes the next known reading a new baseline: up, absent, down
    // yields no record.
    if (!connected) {
        reset();
        return true;
    }
    if (!sample_) {
        tracker_ = SettledTransition<bool>(delay, *connected);
    }
    sample_ = connected;
    tracker_.receive(*connected, time);
    return true;
}

std::optional<SystemActivity> WiFiLinkHistory::settle(Date now) {
    const auto transition = tracker_.settle(now);
    if (!transition) {
        return std::nullopt;
    }
    auto record = SystemActivity::make(Uuid::random(), transition->firstObserved,
                                       SystemActivity::Kind::wifiChanged);
    record.wifiConnected = transition->after;
    return record;
}

} // namespace kestrune
