/*
 * Converts an application record to and from a JSON object. Both directions spell out the same
 * seven keys, so a key changed in one must change in the other or written records no longer read
 * back in full.
 */
#include "core/journal/Application.h"

namespace kestrune {

Application Application::decode(JsonValue& value) {
    Application a;
    value.readObject(field("bundleID", a.bundleID), field("name", a.name),
                     field("version", a.version), field("build", a.build), field("path", a.path),
                     field("modified", a.modified), field("package", a.package));
    return a;
}

void Application::encode(JsonWriter& writer) const {
    writer.beginObject();
    writer.field("bundleID", bundleID);
    writer.field("name", name);
    writer.field("version", version);
    writer.field("build", build);
    writer.field("path", path);
    writer.field("modified", modified);
    writer.field("package", package);
    writer.endObject();
}

} // namespace kestrune
