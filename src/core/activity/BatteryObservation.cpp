/*
 * Builds power readings and moves them to and from JSON. Only make checks the percentage; decode
 * fills the fields directly.
 */
#include "core/activity/BatteryObservation.h"

namespace kestrune {

BatteryObservation BatteryObservation::make(bool externalPower,
                                            std::optional<std::int64_t> percentage,
                                            std::optional<bool> charging,
                                            std::optional<bool> fullyCharged) {
    // An impossible percentage is dropped rather than clamped: 101 becomes absent, while 0 and 100
    // are kept.
    if (percentage && (*percentage < 0 || *percentage > 100)) {
        percentage.reset();
    }
    // Values go in by declaration order. The last two have the same type, so swapping them in the
    // struct would still compile and exchange their meanings.
    return BatteryObservation{externalPower, percentage, charging, fullyCharged};
}

BatteryObservation BatteryObservation::decode(JsonValue& value) {
    BatteryObservation observation;
    value.readObject(field("externalPower", observation.externalPower),
                     field("percentage", observation.percentage),
                     field("charging", observation.charging),
                     field("fullyCharged", observation.fullyCharged));
    return observation;
}

// The names must match those in decode for a stored reading to come back equal.
void BatteryObservation::encode(JsonWriter& writer) const {
    writer.beginObject();
    writer.field("externalPower", externalPower);
    writer.field("percentage", percentage);
    writer.field("charging", charging);
    writer.field("fullyCharged", fullyCharged);
    writer.endObject();
}

} // namespace kestrune
