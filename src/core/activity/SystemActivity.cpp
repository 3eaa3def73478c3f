/*
 * Maps an activity record to and from its JSON object. Decoding and encoding name the same
 * fourteen keys, one for each data member, so a record keeps its payloads across a round trip only
 * while both lists agree. A new member has to be added to both.
 */
#include "core/activity/SystemActivity.h"

namespace kestrune {

// Starts from a default record and hands the reader references to its members, which are filled in
// place. The key strings are the stored form: renaming one would cut off the values in files
// already written.
SystemActivity SystemActivity::decode(JsonValue& value) {
    SystemActivity record;
    value.readObject(
        field("id", record.id), field("timestamp", record.timestamp), field("kind", record.kind),
        field("powerObservation", record.powerObservation),
        field("observedSession", record.observedSession), field("wifiContext", record.wifiContext),
        field("previousWiFi", record.previousWiFi),
        field("environmentActivity", record.environmentActivity),
        field("lowPowerModeEnabled", record.lowPowerModeEnabled),
        field("batteryActivity", record.batteryActivity),
        field("bluetoothPoweredOn", record.bluetoothPoweredOn),
        field("wifiConnected", record.wifiConnected), field("networkChange", record.networkChange),
        field("bluetoothChange", record.bluetoothChange));
    return record;
}

// Passes every member to the writer, set or not, whatever the kind; nothing here checks that the
// payloads suit it.
void SystemActivity::encode(JsonWriter& writer) const {
    writer.beginObject();
    writer.field("id", id);
    writer.field("timestamp", timestamp);
    writer.field("kind", kind);
    writer.field("powerObservation", powerObservation);
    writer.field("observedSession", observedSession);
    writer.field("wifiContext", wifiContext);
    writer.field("previousWiFi", previousWiFi);
    writer.field("environmentActivity", environmentActivity);
    writer.field("lowPowerModeEnabled", lowPowerModeEnabled);
    writer.field("batteryActivity", batteryActivity);
    writer.field("bluetoothPoweredOn", bluetoothPoweredOn);
    writer.field("wifiConnected", wifiConnected);
    writer.field("networkChange", networkChange);
    writer.field("bluetoothChange", bluetoothChange);
    writer.endObject();
}

} // namespace kestrune
