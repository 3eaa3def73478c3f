#include "core/journal/ObservationGap.h"

namespace kestrune {

std::string ObservationGap::id() const {
    return shortestDecimal(start.unixSeconds()) + "-" + shortestDecimal(end.unixSeconds());
}

ObservationGap ObservationGap::decode(JsonValue& value) {
    ObservationGap gap;
    value.readObject(field("start", gap.start), field("end", gap.end),
                     field("isOngoing", gap.isOngoing));
    return gap;
}

void ObservationGap::encode(JsonWriter& writer) const {
    writer.beginObject();
    writer.field("start", start);
    writer.field("end", end);
    writer.field("isOngoing", isOngoing);
    writer.endObject();
}

} // namespace kestrune
