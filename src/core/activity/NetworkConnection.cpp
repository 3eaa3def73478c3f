#include "core/activity/NetworkConnection.h"

namespace kestrune {

NetworkConnectionState NetworkConnectionState::make(Availability availability,
                                                    std::set<Interface> interfaces,
                                                    std::optional<bool> expensive,
                                                    std::optional<bool> constrained) {
    if (availability != Availability::available) {
        interfaces.clear();
    }
    return NetworkConnectionState{availability, expensive, constrained, std::move(interfaces)};
}

std::string NetworkConnectionState::label() const {
    if (availability != Availability::available || interfaces.empty()) {
        return std::string(toRaw(availability));
    }
    std::string label;
    for (const Interface interface : allInterfaces) {
        if (!interfaces.contains(interface)) {
            continue;
        }
        if (!label.empty()) {
            label += " + ";
        }
        label += toRaw(interface);
    }
    return label;
}

NetworkConnectionState NetworkConnectionState::decode(JsonValue& value) {
    NetworkConnectionState state;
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

std::string_view NetworkConnectionChange::title() const {
    using Availability = NetworkConnectionState::Availability;
    const bool wasAvailable = before.availability == Availability::available;
    const bool isAvailable = after.availability == Availability::available;
    if (wasAvailable && !isAvailable) {
        return "Network Connection Unavailable";
    }
    if (!wasAvailable && isAvailable) {
        return "Network Connection Available";
    }
    return "Network Connection Changed";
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
