#pragma once

#include "core/platform/JsonReader.h"
#include "core/platform/JsonWriter.h"

#include <string>

namespace kestrune {

// How long one stage of a capture took.
struct ScanTiming {
    // For example "Applications and Background Inventory", a storage root's name, or
    // "Application Bundle Sizes".
    std::string name;
    // Wall-clock seconds. Must be finite to be saved.
    double seconds = 0;
    // Whether the stage finished without adding a coverage issue.
    bool complete = false;

    static ScanTiming decode(JsonValue& value);
    void encode(JsonWriter& writer) const;

    friend bool operator==(const ScanTiming&, const ScanTiming&) = default;
};

} // namespace kestrune
