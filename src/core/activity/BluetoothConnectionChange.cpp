/*
 * Builds Bluetooth connection records and moves them to and from JSON. The values are stored as
 * given, with no check that a session comes only with a disconnection.
 */
#include "core/activity/BluetoothConnectionChange.h"

namespace kestrune {

BluetoothConnectionChange BluetoothConnectionChange::make(std::string deviceName, bool connected,
                                                          std::optional<std::string> deviceClass,
                                                          std::optional<ObservedSession> session) {
    // The order here follows the fields of the struct, not the parameters of make, so reordering
    // the fields means changing this line too.
    return BluetoothConnectionChange{std::move(deviceClass), std::move(session),
                                     std::move(deviceName), connected};
}

BluetoothConnectionChange BluetoothConnectionChange::decode(JsonValue& value) {
    BluetoothConnectionChange change;
    value.readObject(field("deviceClass", change.deviceClass), field("session", change.session),
                     field("deviceName", change.deviceName), field("connected", change.connected));
    return change;
}

// Uses the same four names as decode; a name changed in one must change in the other.
void BluetoothConnectionChange::encode(JsonWriter& writer) const {
    writer.beginObject();
    writer.field("deviceClass", deviceClass);
    writer.field("session", session);
    writer.field("deviceName", deviceName);
    writer.field("connected", connected);
    writer.endObject();
}

} // namespace kestrune
