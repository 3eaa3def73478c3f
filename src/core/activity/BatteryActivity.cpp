/*
 * Names battery events and stores them as JSON. A title is looked up from the kind alone, while
 * decode and encode move the whole record, readings and session included, under the same four
 * names.
 */
#include "core/activity/BatteryActivity.h"

namespace kestrune {

std::string BatteryActivity::title(Kind kind, EventWording wording) {
    switch (kind) {
    case Kind::powerConnected:
        return wording.translate("Power Connected");
    case Kind::switchedToBattery:
        return wording.translate("Switched to Battery");
    case Kind::fullyCharged:
        return wording.translate("Battery Fully Charged");
    case Kind::low:
        return wording.translate("Battery Low");
    }
    // Reached only by a value outside the four enumerators. With no default case in the switch, a
    // compiler can warn when a new kind is left without a title.
    return wording.translate("Battery Changed");
}

// The names must stay the same as in encode, or records already written lose their meaning.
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
