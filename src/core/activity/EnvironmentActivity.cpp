/*
 * Holds the shared record for volume, display and thermal changes and moves it to and from JSON.
 * The factory sets the fields common to several kinds, and the caller adds the rest, as the
 * thermal branch of EnvironmentHistory::receive does.
 */
#include "core/activity/EnvironmentActivity.h"

namespace kestrune {

EnvironmentActivity EnvironmentActivity::make(std::string deviceName,
                                              std::optional<std::string> path,
                                              std::optional<bool> connected,
                                              std::optional<std::string> state) {
    // Fields are assigned by name because the four parameters are not neighbours in the struct.
    // Volume, both displays, previousState and elevatedSince stay absent.
    EnvironmentActivity activity;
    activity.deviceName = std::move(deviceName);
    activity.path = std::move(path);
    activity.connected = connected;
    activity.state = std::move(state);
    return activity;
}

// All nine fields are read whatever the kind; nothing here checks that the ones present belong
// together.
EnvironmentActivity EnvironmentActivity::decode(JsonValue& value) {
    EnvironmentActivity activity;
    value.readObject(
        field("deviceName", activity.deviceName), field("path", activity.path),
        field("connected", activity.connected), field("volume", activity.volume),
        field("display", activity.display), field("previousDisplay", activity.previousDisplay),
        field("previousState", activity.previousState),
        field("elevatedSince", activity.elevatedSince), field("state", activity.state));
    return activity;
}

// Uses the same nine names as decode, so a field added to the struct has to be added to both.
void EnvironmentActivity::encode(JsonWriter& writer) const {
    writer.beginObject();
    writer.field("deviceName", deviceName);
    writer.field("path", path);
    writer.field("connected", connected);
    writer.field("volume", volume);
    writer.field("display", display);
    writer.field("previousDisplay", previousDisplay);
    writer.field("previousState", previousState);
    writer.field("elevatedSince", elevatedSince);
    writer.field("state", state);
    writer.endObject();
}

} // namespace kestrune
