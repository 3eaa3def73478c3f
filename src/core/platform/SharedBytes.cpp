/*
 * Carries SharedBytes to and from JSON through the byte-data calls of JsonValue and JsonWriter,
 * wrapping what is read in a new shared buffer.
 */
#include "core/platform/SharedBytes.h"

#include "core/platform/JsonReader.h"
#include "core/platform/JsonWriter.h"

namespace kestrune {

SharedBytes SharedBytes::decode(JsonValue& value) {
    return SharedBytes(value.readData());
}

void SharedBytes::encode(JsonWriter& writer) const {
    writer.writeData(bytes());
}

} // namespace kestrune
