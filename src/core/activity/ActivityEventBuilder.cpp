/*
 * Derives timeline events from activity records in two passes over the same list. The first pass
 * gathers the Wi-Fi link changes; the second turns each eligible record into an event, leaving out
 * a path change that one of the gathered link changes already tells. SystemActivity::event() fills
 * the event from its record, taking category and symbol from here and the English texts from
 * title() and detailSubtitle(). No state is kept between calls.
 */
#include "core/activity/ActivityEventBuilder.h"

#include <cmath>

namespace kestrune {

namespace {

using Kind = SystemActivity::Kind;
using Availability = NetworkConnectionState::Availability;
using Interface = NetworkConnectionState::Interface;

// The switch has no default label, so a compiler that checks enum switches can point out a kind
// without a category. The return after it serves a value that no case names.
EventCategory category(Kind kind) {
    switch (kind) {
    case Kind::networkChanged:
    case Kind::bluetoothChanged:
    case Kind::wifiChanged:
    case Kind::bluetoothPowerChanged:
        return EventCategory::networking;
    case Kind::sleepRequested:
    case Kind::woke:
    case Kind::powerOffRequested:
    case Kind::volumeChanged:
    case Kind::displayChanged:
    case Kind::thermalChanged:
    case Kind::batteryChanged:
    case Kind::lowPowerModeChanged:
        return EventCategory::system;
    }
    return EventCategory::system;
}

bool isAvailable(const NetworkConnectionState& state) {
    return state.availability == Availability::available;
}

// A path change that only says the Wi-Fi went up or down: exactly one side available, and that
// side on Wi-Fi alone.
bool isWiFiOnlyAvailabilityChange(const NetworkConnectionChange& change) {
    // Available on both sides, as when the route moves between interfaces, or on neither: the path
    // did not go up or down.
    if (isAvailable(change.before) == isAvailable(change.after)) {
        return false;
    }
    const NetworkConnectionState& available =
        isAvailable(change.after) ? change.after : change.before;
    // The whole set is compared, so a path that had Wi-Fi and another interface does not match and
    // stays on the timeline.
    return available.interfaces == std::set<Interface>{Interface::wifi};
}

// Each entry of linkRecords must have wifiConnected set, as it is dereferenced unchecked below;
// build() gathers only such records.
bool repeatsALinkChange(const SystemActivity& record,
                        const std::vector<const SystemActivity*>& linkRecords) {
    if (!record.networkChange || linkRecords.empty() ||
        !isWiFiOnlyAvailabilityChange(*record.networkChange)) {
        return false;
    }
    const bool cameUp = isAvailable(record.networkChange->after);
    for (const SystemActivity* link : linkRecords) {
        // A distance that is not a number fails the comparison and never matches.
        const double distance = std::fabs(link->timestamp.secondsSince(record.timestamp));
        // Direction and time must both match. For a path that came up at 100 s, a link that came
        // up at 95 s or 105 s matches, one at 105.5 s does not, nor does a link that went down at
        // 101 s.
        if (*link->wifiConnected == cameUp && distance <= ActivityEventBuilder::duplicateWindow) {
            return true;
        }
    }
    return false;
}

} // namespace

std::string_view ActivityEventBuilder::symbol(const SystemActivity& record) {
    switch (record.kind) {
    case Kind::sleepRequested:
        return "moon.zzz";
    case Kind::woke:
        return "sun.max";
    case Kind::powerOffRequested:
        return "power";
    case Kind::volumeChanged:
        return "externaldrive";
    case Kind::displayChanged:
        return "display";
    case Kind::thermalChanged:
        return "thermometer.medium";
    case Kind::networkChanged:
        // Without a recorded change the path counts as unavailable.
        return record.networkChange && isAvailable(record.networkChange->after) ? "network"
                                                                                : "wifi.slash";
    case Kind::bluetoothChanged:
    case Kind::bluetoothPowerChanged:
        return "antenna.radiowaves.left.and.right";
    case Kind::wifiChanged:
        // An empty optional does not equal true, so an unknown link state gets the slashed symbol.
        return record.wifiConnected == true ? "wifi" : "wifi.slash";
    case Kind::batteryChanged:
        return record.batteryActivity &&
                       record.batteryActivity->kind == BatteryActivity::Kind::powerConnected
                   ? "powerplug"
                   : "battery.50percent";
    case Kind::lowPowerModeChanged:
        return "leaf";
    }
    return "questionmark";
}

Event SystemActivity::event() const {
    Event event;
    // Built from the record's own identifier, so deriving the events again gives the same record
    // the same event identifier.
    event.id = "activity-" + id.text();
    event.timestamp = timestamp;
    // An activity is a moment, so its interval starts and ends at the same time.
    event.intervalStart = timestamp;
    event.title = title();
    event.subtitle = detailSubtitle();
    event.category = category(kind);
    event.importance = Importance::prominent;
    if (environmentActivity) {
        event.path = environmentActivity->path;
    }
    event.symbol = std::string(ActivityEventBuilder::symbol(*this));
    event.systemActivity = *this;
    return event;
}

std::vector<Event> ActivityEventBuilder::build(const std::vector<SystemActivity>& records) {
    // Gathered before any event is built, since a link change may stand after the path change that
    // repeats it. The pointers refer into `records`, which must stay unchanged during the call.
    std::vector<const SystemActivity*> linkRecords;
    for (const SystemActivity& record : records) {
        if (record.kind == Kind::wifiChanged && record.wifiConnected) {
            linkRecords.push_back(&record);
        }
    }
    std::vector<Event> events;
    events.reserve(records.size());
    for (const SystemActivity& record : records) {
        if (!record.isTimelineEligible()) {
            continue;
        }
        if (record.kind == Kind::networkChanged && repeatsALinkChange(record, linkRecords)) {
            continue;
        }
        events.push_back(record.event());
    }
    return events;
}

} // namespace kestrune
