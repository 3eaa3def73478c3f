/*
 * Reads thermal zones from sysfs as plain texts and separately rates them, so the rating works on
 * any readings without touching files. Reading walks the zone folders and their numbered trip
 * points. Rating parses the texts, gives each zone the worst level any of its trips yields, and
 * then takes the worst zone.
 */
#include "core/activity/ThermalZones.h"

#include "core/activity/SysfsAttribute.h"
#include "core/platform/Paths.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <optional>
#include <string_view>

namespace kestrune {

namespace {

// 5 °C in millidegrees, the unit of the values it is compared with.
constexpr std::int64_t fairMargin = 5000;

// The whole text must be one decimal number: "45000" gives 45000, while "45000 mC", an empty text
// or a value beyond 64 bits gives none. A leading minus is accepted.
std::optional<std::int64_t> millidegrees(const std::string& text) {
    std::int64_t value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc() || stop != end) {
        return std::nullopt;
    }
    return value;
}

// Higher is worse; the order of the names the history knows.
enum class Level { nominal, fair, serious, critical };

// With a passive trip at 80000, a temperature of 80000 gives serious, 75000 to 79999 gives fair,
// and 74999 gives nominal.
Level zoneLevel(const ThermalZoneReading& zone) {
    const auto temperature = millidegrees(zone.temperature);
    if (!temperature) {
        return Level::nominal;
    }
    Level level = Level::nominal;
    for (const ThermalZoneReading::Trip& trip : zone.trips) {
        const auto limit = millidegrees(trip.temperature);
        // Skipping limits of 0 or less also keeps the subtraction of the margin below from
        // overflowing.
        if (!limit || *limit <= 0) {
            continue;
        }
        Level reached = Level::nominal;
        if (trip.type == "critical" || trip.type == "hot") {
            reached = Level::critical;
        } else if (trip.type == "passive") {
            reached = Level::serious;
        } else {
            continue;
        }
        // Below the limit the trip's type no longer matters: a critical trip that is merely near
        // gives fair, just as a passive one does.
        if (*temperature < *limit) {
            reached = *temperature >= *limit - fairMargin ? Level::fair : Level::nominal;
        }
        // Trips may come in any order, so a later, milder one must not lower the level already
        // reached.
        level = std::max(level, reached);
    }
    return level;
}

} // namespace

std::vector<ThermalZoneReading> readThermalZones(const std::string& sysfsRoot) {
    const std::string folder = Paths::appending(sysfsRoot, "class/thermal");
    std::vector<ThermalZoneReading> zones;
    for (const std::string& name : sysfsEntries(folder)) {
        if (!name.starts_with("thermal_zone")) {
            continue;
        }
        const std::string zoneFolder = Paths::appending(folder, name);
        const auto temperature = readSysfsAttribute(Paths::appending(zoneFolder, "temp"));
        if (!temperature) {
            continue;
        }
        ThermalZoneReading zone{*temperature, {}};
        // Trip points are numbered from 0 without gaps.
        for (int index = 0;; ++index) {
            const std::string prefix = "trip_point_" + std::to_string(index) + "_";
            const auto type = readSysfsAttribute(Paths::appending(zoneFolder, prefix + "type"));
            const auto limit = readSysfsAttribute(Paths::appending(zoneFolder, prefix + "temp"));
            // The first index lacking either file ends the list; the loop has no other exit.
            if (!type || !limit) {
                break;
            }
            zone.trips.push_back({*type, *limit});
        }
        zones.push_back(std::move(zone));
    }
    return zones;
}

std::string thermalState(const std::vector<ThermalZoneReading>& zones) {
    Level level = Level::nominal;
    for (const ThermalZoneReading& zone : zones) {
        // Works through the declaration order of Level, so its enumerators must stay sorted from
        // mildest to worst.
        level = std::max(level, zoneLevel(zone));
    }
    switch (level) {
    case Level::critical:
        return "critical";
    case Level::serious:
        return "serious";
    case Level::fair:
        return "fair";
    case Level::nominal:
        break;
    }
    return "nominal";
}

} // namespace kestrune
