#pragma once

#include "app/platform/WiFiDetails.h"

#include <map>
#include <string>

namespace kestrune {

// WiFiDetails that answers from a table of readings by interface name.
class ScriptedWiFiDetails final : public WiFiDetails {
public:
    bool startWatching() override {
        watching = true;
        return true;
    }
    void stopWatching() override { watching = false; }
    std::optional<WiFiReading> reading(const std::string& interfaceName) override {
        const auto found = readings.find(interfaceName);
        if (found == readings.end()) {
            return std::nullopt;
        }
        return found->second;
    }

    // Sets a reading and announces it while watched.
    void announce(const WiFiReading& reading) {
        readings[reading.interfaceName] = reading;
        if (watching) {
            emit networkNameChanged();
        }
    }

    bool watching = false;
    std::map<std::string, WiFiReading> readings;
};

} // namespace kestrune
