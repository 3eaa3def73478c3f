#include "core/activity/ObservedSession.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace kestrune {

std::optional<ObservedSession>
ObservedSession::make(Date startedAt, Date endedAt,
                      std::optional<BatteryObservation> initialBattery,
                      std::optional<BatteryObservation> finalBattery) {
    if (!(endedAt >= startedAt)) {
        return std::nullopt;
    }
    return ObservedSession{startedAt, endedAt, std::move(initialBattery), std::move(finalBattery)};
}

double ObservedSession::duration() const {
    return endedAt.secondsSince(startedAt);
}

std::string ObservedSession::durationLabel(EventWording wording) const {
    const double minutes = std::trunc(duration() / 60.0);
    // Also catches NaN and −∞, which a damaged file can produce.
    if (!(minutes >= 1.0)) {
        return wording.translate("Under a minute");
    }
    // 2^63 is exact as a double; anything at or above it (+∞ included) is clamped rather than
    // converted, which would be undefined.
    constexpr double limit = 9223372036854775808.0;
    const std::int64_t whole = minutes >= limit ? std::numeric_limits<std::int64_t>::max()
                                                : static_cast<std::int64_t>(minutes);
    if (whole < 60) {
        // TRANSLATORS: {minutes} is a whole number of minutes below 60.
        return fillIn(wording.translate("{minutes} min"), {{"minutes", std::to_string(whole)}});
    }
    // TRANSLATORS: a duration of {hours} hours and {minutes} minutes, as "26 hr 5 min".
    return fillIn(wording.translate("{hours} hr {minutes} min"),
                  {{"hours", std::to_string(whole / 60)}, {"minutes", std::to_string(whole % 60)}});
}

ObservedSession ObservedSession::decode(JsonValue& value) {
    ObservedSession session;
    value.readObject(field("startedAt", session.startedAt), field("endedAt", session.endedAt),
                     field("initialBattery", session.initialBattery),
                     field("finalBattery", session.finalBattery));
    return session;
}

void ObservedSession::encode(JsonWriter& writer) const {
    writer.beginObject();
    writer.field("startedAt", startedAt);
    writer.field("endedAt", endedAt);
    writer.field("initialBattery", initialBattery);
    writer.field("finalBattery", finalBattery);
    writer.endObject();
}

} // namespace kestrune
