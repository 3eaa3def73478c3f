/*
 * Converts a stage timing to and from a JSON object, under the same three keys both ways so that a
 * saved timing loads again.
 */
#include "core/journal/ScanTiming.h"

namespace kestrune {

ScanTiming ScanTiming::decode(JsonValue& value) {
    ScanTiming t;
    value.readObject(field("name", t.name), field("seconds", t.seconds),
                     field("complete", t.complete));
    return t;
}

void ScanTiming::encode(JsonWriter& writer) const {
    writer.beginObject();
    writer.field("name", name);
    writer.field("seconds", seconds);
    writer.field("complete", complete);
    writer.endObject();
}

} // namespace kestrune
