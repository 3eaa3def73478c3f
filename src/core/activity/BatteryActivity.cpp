#include "core/activity/BatteryActivity.h"

namespace kestrune {

std::string_view BatteryActivity::title(Kind kind) {
    switch (kind) {
    case Kind::powerConnected:
        return "Power Connected";
    case Kind::switchedToBattery:
        return "Switched to Battery";
    case Kind::fullyCharged:
        return "Battery Fully Charged";
    case Kind::low:
        return "Battery Low";
    }
    return "Battery Changed";
}

BatteryActivity BatteryActivity::decode(JsonValue& value) {
    BatteryActivity activity;
    value.readObject(field("kind", activity.kind), field("before", activity.before),
                     field("session", activity.session),
                     field("observation", activity.observation));
    return activity;
}

void BatteryActivity::encode(JsonWriter& writer) const {
    writer.beginObject();
    writer.field("kind", kind);
    writer.field("before", before);
    writer.field("session", session);
    writer.field("observation", observation);
    writer.endObject();
}

} // namespace kestrune
