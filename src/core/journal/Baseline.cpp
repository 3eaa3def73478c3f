/*
 * Creates named snapshot copies and converts them to and from JSON, with the same three keys in
 * both directions.
 */
#include "core/journal/Baseline.h"

namespace kestrune {

Baseline Baseline::make(std::string name, Snapshot snapshot) {
    // The values fill the members in declaration order, so this line depends on the order id,
    // name, snapshot.
    return Baseline{Uuid::random(), std::move(name), std::move(snapshot)};
}

Baseline Baseline::decode(JsonValue& value) {
    Baseline baseline;
    value.readObject(field("id", baseline.id), field("name", baseline.name),
                     field("snapshot", baseline.snapshot));
    return baseline;
}

void Baseline::encode(JsonWriter& writer) const {
    writer.beginObject();
    writer.field("id", id);
    writer.field("name", name);
    writer.field("snapshot", snapshot);
    writer.endObject();
}

} // namespace kestrune
