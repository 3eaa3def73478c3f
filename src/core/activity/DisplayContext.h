#pragma once

#include "core/journal/EventWording.h"
#include "core/platform/JsonReader.h"
#include "core/platform/JsonWriter.h"

#include <cstdint>
#include <optional>
#include <string>

namespace kestrune {

// One display as the system saw it at one moment. A `scale` or `refreshRate` that is not a number
// never equals anything.
struct DisplayContext {
    // Size of the current display mode in pixels.
    std::int64_t pixelWidth = 0;
    std::int64_t pixelHeight = 0;
    // Size of the screen in points.
    std::int64_t logicalWidth = 0;
    std::int64_t logicalHeight = 0;
    // Pixels per point.
    double scale = 1;
    // Hertz.
    std::optional<double> refreshRate;
    bool builtIn = false;

    // "800 × 600 pixels · 400 × 300 points": plain decimal numbers without grouping.
    std::string label(EventWording wording = EventWording::shown()) const;

    static DisplayContext decode(JsonValue& value);
    void encode(JsonWriter& writer) const;

    friend bool operator==(const DisplayContext&, const DisplayContext&) = default;
};

} // namespace kestrune
