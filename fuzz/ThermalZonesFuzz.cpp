// Thermal-zone texts: each line is a zone, "temp;type=trip;type=trip...". Any texts give one of
// the four state names.
#include "core/activity/ThermalZones.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

using namespace kestrune;

namespace {

// Cuts the part before the first separator off the front of text, which then starts after it;
// without a separator the part is everything and text becomes empty, which ends the loops below.
std::string_view nextPart(std::string_view& text, char separator) {
    const auto end = text.find(separator);
    const std::string_view part = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    return part;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    std::vector<ThermalZoneReading> zones;
    while (!text.empty()) {
        std::string_view line = nextPart(text, '\n');
        // The line "45000;passive=80000" gives the temperature text "45000" and one trip,
        // "passive" with "80000".
        ThermalZoneReading zone{std::string(nextPart(line, ';')), {}};
        while (!line.empty()) {
            std::string_view trip = nextPart(line, ';');
            // Taking the type moves trip past the '=', so trip now holds only the temperature;
            // without '=' it is empty.
            const std::string_view type = nextPart(trip, '=');
            zone.trips.push_back({std::string(type), std::string(trip)});
        }
        zones.push_back(std::move(zone));
    }
    const std::string state = thermalState(zones);
    if (state != "nominal" && state != "fair" && state != "serious" && state != "critical") {
        std::abort();
    }
    return 0;
}
