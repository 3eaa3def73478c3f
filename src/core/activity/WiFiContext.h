#pragma once

#include "core/platform/JsonReader.h"
#include "core/platform/JsonWriter.h"

#include <cstdint>
#include <optional>
#include <string>

namespace kestrune {

// The details of one Wi-Fi association as the system reports them. The provider that fills it
// keeps the signal negative and the rate positive; the record itself checks nothing.
struct WiFiContext {
    // Absent when names are switched off, not permitted, or not reported.
    std::optional<std::string> networkName;
    std::optional<std::string> band;
    std::optional<std::int64_t> channel;
    std::optional<std::string> security;
    std::optional<std::int64_t> signalDBM;
    std::optional<double> linkRateMbps;

    static WiFiContext decode(JsonValue& value);
    void encode(JsonWriter& writer) const;

    friend bool operator==(const WiFiContext&, const WiFiContext&) = default;
};

// One reading of the Wi-Fi link. Never stored.
struct WiFiObservation {
    bool connected = false;
    std::optional<WiFiContext> context;

    // Only the link flag and the network name count: a new band, channel, signal or rate on the
    // same network is no change. No context and a context without a name are the same.
    friend bool operator==(const WiFiObservation& a, const WiFiObservation& b);
};

} // namespace kestrune
