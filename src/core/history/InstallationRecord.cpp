#include "core/history/InstallationRecord.h"

#include "core/journal/Event.h"
#include "core/platform/Sha256.h"

#include <array>

namespace kestrune {

std::string InstallationRecord::id() const {
    JsonWriter writer(JsonWriter::Options{.escapeSlash = true});
    writer.beginArray();
    writer.writeString(name);
    writer.writeString(version);
    writer.writeString(shortestDecimal(recordedAt.unixSeconds()));
    writer.writeString(packageSource);
    writer.endArray();
    return "installation-" + sha256Hex(writer.text());
}

bool InstallationRecord::isRoutine() const {
    static constexpr std::array<std::string_view, 4> maintenancePrefixes = {
        "XProtect", "MRTConfigData", "Gatekeeper Configuration Data",
        "Core Services Application Configuration Data"};
    for (const std::string_view prefix : maintenancePrefixes) {
        if (name.starts_with(prefix)) {
            return true;
        }
    }
    return false;
}

std::string_view InstallationRecord::sourceDescription() const {
    if (packageSource == "package_source_apple") {
        return "Apple";
    }
    if (packageSource == "package_source_other") {
        return "Other installer";
    }
    return "Not recorded";
}

Event InstallationRecord::event() const {
    Event event;
    event.id = id();
    event.timestamp = recordedAt;
    event.intervalStart = recordedAt;
    event.title = name + " Installation Recorded";
    // Only the empty text counts as no version; white space is shown as given.
    event.subtitle = version.empty() ? "Version not recorded" : "Version " + version;
    event.category = EventCategory::applications;
    event.importance = isRoutine() ? Importance::routine : Importance::prominent;
    event.symbol = "clock.badge.checkmark";
    event.installationRecord = *this;
    return event;
}

InstallationRecord InstallationRecord::decode(JsonValue& value) {
    InstallationRecord r;
    value.readObject(field("name", r.name), field("version", r.version),
                     field("recordedAt", r.recordedAt), field("packageSource", r.packageSource),
                     field("importedAt", r.importedAt));
    return r;
}

void InstallationRecord::encode(JsonWriter& writer) const {
    writer.beginObject();
    writer.field("name", name);
    writer.field("version", version);
    writer.field("recordedAt", recordedAt);
    writer.field("packageSource", packageSource);
    writer.field("importedAt", importedAt);
    writer.endObject();
}

} // namespace kestrune
