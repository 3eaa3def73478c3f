#pragma once

#include "core/platform/Date.h"
#include "core/platform/JsonReader.h"
#include "core/platform/JsonWriter.h"

#include <string>
#include <string_view>

namespace kestrune {

struct Event;

// One entry of the operating system's installation history: one installed package or data update
// at one moment. Journal imports keep these, and each is shown on the timeline as its event.
struct InstallationRecord {
    std::string name;
    std::string version;
    Date recordedAt;
    std::string packageSource;
    // When the history was read (the end of the reading window), not when it joined the journal.
    Date importedAt;

    // "installation-" and the lower-case hex SHA-256 of the compact JSON array
    // [name, version, seconds since 1970 as shortest decimal text, packageSource], written with
    // "/" escaped. Computed on every call; `importedAt` plays no part, and it is never stored.
    std::string id() const;

    // Operating-system maintenance records (XProtect and similar data updates).
    bool isRoutine() const;

    // Display name of `packageSource`: "Apple", "Other installer" or "Not recorded".
    std::string_view sourceDescription() const;

    // The timeline event that shows this record. Defined with the event; include
    // "core/journal/Event.h" to call it.
    Event event() const;

    static InstallationRecord decode(JsonValue& value);
    void encode(JsonWriter& writer) const;

    friend bool operator==(const InstallationRecord&, const InstallationRecord&) = default;
};

} // namespace kestrune
