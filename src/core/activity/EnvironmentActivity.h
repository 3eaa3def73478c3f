#pragma once

#include "core/activity/DisplayContext.h"
#include "core/activity/VolumeContext.h"
#include "core/platform/Date.h"
#include "core/platform/JsonReader.h"
#include "core/platform/JsonWriter.h"

#include <optional>
#include <string>

namespace kestrune {

// A volume, display or thermal change; each kind fills the fields that concern it. The
// environment monitor's inventory entries have the same shape with `connected` absent.
struct EnvironmentActivity {
    // "Mac" for thermal records.
    std::string deviceName;
    // A volume's mount path.
    std::optional<std::string> path;
    // true: appeared, false: disappeared, absent: neither (configuration change, thermal record).
    std::optional<bool> connected;
    std::optional<VolumeContext> volume;
    // For a configuration change, the new facts.
    std::optional<DisplayContext> display;
    std::optional<DisplayContext> previousDisplay;
    // Thermal states: "nominal", "fair", "serious" or "critical".
    std::optional<std::string> previousState;
    // When the elevated period that this thermal record continues or ends began.
    std::optional<Date> elevatedSince;
    std::optional<std::string> state;

    static EnvironmentActivity make(std::string deviceName,
                                    std::optional<std::string> path = std::nullopt,
                                    std::optional<bool> connected = std::nullopt,
                                    std::optional<std::string> state = std::nullopt);

    static EnvironmentActivity decode(JsonValue& value);
    void encode(JsonWriter& writer) const;

    friend bool operator==(const EnvironmentActivity&, const EnvironmentActivity&) = default;
};

} // namespace kestrune
