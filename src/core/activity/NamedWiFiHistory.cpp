/*
 * Filters Wi-Fi observations through a settling tracker and builds a wifiChanged record from each
 * transition the tracker hands back. receive() takes observations in and settle() is asked later,
 * once the caller has waited. sample_ and tracker_ are restarted together, so both begin from the
 * same observation.
 */
#include "core/activity/NamedWiFiHistory.h"

namespace kestrune {
namespace {

bool hasName(const WiFiObservation& observation) {
    return observation.context && observation.context->networkName;
}

} // namespace

void NamedWiFiHistory::reset() {
    tracker_.reset();
    sample_.reset();
}

void NamedWiFiHistory::rebaseline(const WiFiObservation& observation) {
    tracker_ = SettledTransition<WiFiObservation>(delay, observation);
    sample_ = observation;
}

bool NamedWiFiHistory::receive(const std::optional<WiFiObservation>& observation, Date time) {
    if (!observation) {
        reset();
        return true;
    }
    if (!sample_) {
        rebaseline(*observation);
        return false;
    }
    // Must come before the tracker sees the observation: connected without a name, then connected
    // with one, differs from the sample and would otherwise be tracked as a change of network.
    if (sample_->connected && observation->connected &&
        hasName(*sample_) != hasName(*observation)) {
        rebaseline(*observation);
        return false;
    }
    if (*observation == *sample_) {
        return false;
    }
    sample_ = observation;
    tracker_.receive(*observation, time);
    return true;
}

std::optional<SystemActivity> NamedWiFiHistory::settle(Date now) {
    const auto transition = tracker_.settle(now);
    if (!transition) {
        return std::nullopt;
    }
    const WiFiObservation& before = transition->before;
    const WiFiObservation& after = transition->after;
    auto record = SystemActivity::make(Uuid::random(), transition->firstObserved,
                                       SystemActivity::Kind::wifiChanged);
    record.wifiConnected = after.connected;
    // A disconnection carries the details of the network that was left.
    record.wifiContext = after.connected ? after.context : before.context;
    // On a disconnection this equals wifiContext, since both then come from `before`.
    record.previousWiFi = before.context;
    return record;
}

} // namespace kestrune
