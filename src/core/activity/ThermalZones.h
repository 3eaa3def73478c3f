#pragma once

#include <string>
#include <vector>

namespace kestrune {

// What was read of one <sysfsRoot>/class/thermal/thermal_zone<N> folder: its `temp` and each
// trip point's type and temperature, as texts (millidegrees Celsius).
struct ThermalZoneReading {
    struct Trip {
        std::string type;
        std::string temperature;
    };
    std::string temperature;
    std::vector<Trip> trips;
};

// Every thermal zone whose temperature could be read. Never throws.
std::vector<ThermalZoneReading> readThermalZones(const std::string& sysfsRoot);

// The computer's thermal state, the highest of its zones: "critical" at or above a "critical" or
// "hot" trip, "serious" at or above a "passive" trip, "fair" within 5 °C below one of them, else
// (and with no zones) "nominal". Unreadable temperatures, and trips at or below 0 °C (how firmware
// marks a trip it does not use), count for nothing.
std::string thermalState(const std::vector<ThermalZoneReading>& zones);

} // namespace kestrune
