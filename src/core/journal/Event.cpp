/*
 * Converts a timeline event to and from its JSON object. Decoding and encoding each spell out the
 * full list of keys, so a field added to one side has to be added to the other under the same key,
 * or it is lost between writing and reading. The folded installations are the one field handled
 * apart: an empty list is not written, and a missing key is read as an empty list.
 */
#include "core/journal/Event.h"

namespace kestrune {

Event Event::decode(JsonValue& value) {
    Event e;
    // Read through an optional because the member is a plain vector, which as a direct target
    // would make the key required, as it is for `changes`.
    std::optional<std::vector<InstallationRecord>> folded;
    value.readObject(
        field("id", e.id), field("timestamp", e.timestamp), field("intervalStart", e.intervalStart),
        field("title", e.title), field("subtitle", e.subtitle), field("category", e.category),
        field("importance", e.importance), field("changes", e.changes), field("path", e.path),
        field("identifier", e.identifier), field("appID", e.appID), field("symbol", e.symbol),
        field("applicationSizeBefore", e.applicationSizeBefore),
        field("applicationSizeAfter", e.applicationSizeAfter),
        field("volumeContext", e.volumeContext),
        field("removedApplicationSize", e.removedApplicationSize),
        field("installationRecord", e.installationRecord),
        field("foldedInstallations", folded), field("systemActivity", e.systemActivity), field("observationGap", e.observationGap),
        field("memory", e.memory));
    // A missing key gives an empty list here, the counterpart of encode leaving the key out.
    e.foldedInstallations = std::move(folded).value_or(std::vector<InstallationRecord>{});
    return e;
}

void Event::encode(JsonWriter& writer) const {
    writer.beginObject();
    writer.field("id", id);
    writer.field("timestamp", timestamp);
    writer.field("intervalStart", intervalStart);
    writer.field("title", title);
    writer.field("subtitle", subtitle);
    writer.field("category", category);
    writer.field("importance", importance);
    writer.field("changes", changes);
    writer.field("path", path);
    writer.field("identifier", identifier);
    writer.field("appID", appID);
    writer.field("symbol", symbol);
    writer.field("applicationSizeBefore", applicationSizeBefore);
    writer.field("applicationSizeAfter", applicationSizeAfter);
    writer.field("volumeContext", volumeContext);
    writer.field("removedApplicationSize", removedApplicationSize);
    writer.field("installationRecord", installationRecord);
    // An event without folded records carries no key at all, so its JSON is the same as that of an
    // event written without this field.
    if (!foldedInstallations.empty()) {
        writer.field("foldedInstallations", foldedInstallations);
    }
    writer.field("systemActivity", systemActivity);
    writer.field("observationGap", observationGap);
    writer.field("memory", memory);
    writer.endObject();
}

} // namespace kestrune
