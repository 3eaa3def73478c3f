/*
 * Turns network path states, and the change between two of them, into display text and into JSON
 * and back. label() words one state, and title() compares the availabilities of two. Decoding
 * fills default-constructed values directly and does not pass through make(), so label() checks
 * the availability itself instead of counting on an empty set.
 */
#include "core/activity/NetworkConnection.h"

namespace kestrune {

NetworkConnectionState NetworkConnectionState::make(Availability availability,
                                                    std::set<Interface> interfaces,
                                                    std::optional<bool> expensive,
                                                    std::optional<bool> constrained) {
    // operator== compares the interfaces too, so clearing them makes two unavailable states equal
    // whatever interfaces were passed in, provided their other fields match.
    if (availability != Availability::available) {
        interfaces.clear();
    }
    // The values follow the member declarations, not the parameter list. Swapping the two optional
    // flags would still compile.
    return NetworkConnectionState{availability, expensive, constrained, std::move(interfaces)};
}

namespace {

std::string availabilityText(NetworkConnectionState::Availability availability,
                             EventWording wording) {
    using Availability = NetworkConnectionState::Availability;
    switch (availability) {
    case Availability::available:
        return wording.translateInContext("network", "Available");
    case Availability::unavailable:
        return wording.translateInContext("network", "Unavailable");
    case Availability::connectionRequired:
        // Leaves the switch for the return below it, which also gives a value outside the
        // enumerators a result.
        break;
    }
    return wording.translateInContext("network", "Connection required");
}

std::string interfaceText(NetworkConnectionState::Interface interface, EventWording wording) {
    using Interface = NetworkConnectionState::Interface;
    switch (interface) {
    case Interface::wifi:
        return wording.translate("Wi-Fi");
    case Interface::ethernet:
        return wording.translate("Ethernet");
    case Interface::cellular:
        return wording.translate("Cellular");
    case Interface::other:
        break;
    }
    return wording.translate("Other network");
}

} // namespace

std::string NetworkConnectionState::label(EventWording wording) const {
    // An available path without interfaces reads "Available", and a decoded unavailable state that
    // still lists Wi-Fi reads "Unavailable".
    if (availability != Availability::available || interfaces.empty()) {
        return availabilityText(availability, wording);
    }
    std::string label;
    // An enumerator left out of allInterfaces would be missing from the label without any error.
    for (const Interface interface : allInterfaces) {
        if (!interfaces.contains(interface)) {
            continue;
        }
        if (!label.empty()) {
            label += " + ";
        }
        label += interfaceText(interface, wording);
    }
    return label;
}

NetworkConnectionState NetworkConnectionState::decode(JsonValue& value) {
    NetworkConnectionState state;
    // These keys must match the ones encode() writes, or a stored state would not come back.
    value.readObject(field("availability", state.availability), field("expensive", state.expensive),
                     field("constrained", state.constrained),
                     field("interfaces", state.interfaces));
    return state;
}

void NetworkConnectionState::encode(JsonWriter& writer) const {
    writer.beginObject();
    writer.field("availability", availability);
    writer.field("expensive", expensive);
    writer.field("constrained", constrained);
    writer.field("interfaces", interfaces);
    writer.endObject();
}

std::string NetworkConnectionChange::title(EventWording wording) const {
    using Availability = NetworkConnectionState::Availability;
    const bool wasAvailable = before.availability == Availability::available;
    const bool isAvailable = after.availability == Availability::available;
    if (wasAvailable && !isAvailable) {
        return wording.translate("Network Connection Unavailable");
    }
    if (!wasAvailable && isAvailable) {
        return wording.translate("Network Connection Available");
    }
    // Reached when both sides are available or neither is: Wi-Fi to Ethernet while available, but
    // also unavailable to connectionRequired.
    return wording.translate("Network Connection Changed");
}

NetworkConnectionChange NetworkConnectionChange::decode(JsonValue& value) {
    NetworkConnectionChange change;
    value.readObject(field("before", change.before), field("after", change.after));
    return change;
}

void NetworkConnectionChange::encode(JsonWriter& writer) const {
    writer.beginObject();
    writer.field("before", before);
    writer.field("after", after);
    writer.endObject();
}

} // namespace kestrune
