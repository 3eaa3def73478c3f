#include "core/capture/MetadataReport.h"

namespace kestrune {

ObservedMetadata ObservedMetadata::make(Kind kind, std::string path, std::string name,
                                        std::string value) {
    ObservedMetadata entry;
    entry.kind = kind;
    entry.path = std::move(path);
    entry.name = std::move(name);
    entry.value = std::move(value);
    return entry;
}

ObservedMetadata ObservedMetadata::decode(JsonValue& value) {
    ObservedMetadata m;
    value.readObject(field("kind", m.kind), field("path", m.path), field("name", m.name),
                     field("bytes", m.bytes), field("reportType", m.reportType),
                     field("inferredApplication", m.inferredApplication), field("value", m.value));
    return m;
}

void ObservedMetadata::encode(JsonWriter& writer) const {
    writer.beginObject();
    writer.field("kind", kind);
    writer.field("path", path);
    writer.field("name", name);
    writer.field("bytes", bytes);
    writer.field("reportType", reportType);
    writer.field("inferredApplication", inferredApplication);
    writer.field("value", value);
    writer.endObject();
}

MetadataReport MetadataReport::decode(JsonValue& value) {
    MetadataReport r;
    value.readObject(field("scope", r.scope), field("items", r.items),
                     field("complete", r.complete), field("issue", r.issue));
    return r;
}

void MetadataReport::encode(JsonWriter& writer) const {
    writer.beginObject();
    writer.field("scope", scope);
    writer.field("items", items);
    writer.field("complete", complete);
    writer.field("issue", issue);
    writer.endObject();
}

} // namespace kestrune
