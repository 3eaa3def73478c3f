#pragma once

#include "core/activity/WiFiContext.h"

#include <cstdint>
#include <optional>
#include <string>

namespace kestrune {

// The security flags an access point advertises, as NetworkManager numbers them.
struct AccessPointSecurity {
    // NM_802_11_AP_FLAGS: bit 0 is privacy (encryption required).
    std::uint32_t flags = 0;
    // NM_802_11_AP_SEC for the WPA and the RSN (WPA2 and later) information elements.
    std::uint32_t wpaFlags = 0;
    std::uint32_t rsnFlags = 0;

    friend bool operator==(const AccessPointSecurity&, const AccessPointSecurity&) = default;
};

// Everything read about one Wi-Fi interface at one moment, before it becomes a WiFiContext.
// Each field is absent when no source reported it.
struct WiFiReading {
    std::string interfaceName;
    // The SSID as the radio reports it: bytes, not necessarily UTF-8.
    std::optional<std::string> ssid;
    std::optional<std::string> bssid;
    std::optional<std::uint32_t> frequencyMHz;
    std::optional<AccessPointSecurity> security;
    std::optional<std::int64_t> signalDBM;
    std::optional<std::int64_t> noiseDBM;
    std::optional<double> bitrateMbps;

    friend bool operator==(const WiFiReading&, const WiFiReading&) = default;
};

// "2.4 GHz", "5 GHz" or "6 GHz" with the channel number; both absent outside those bands.
struct WiFiChannel {
    std::optional<std::string> band;
    std::optional<std::int64_t> channel;
};
WiFiChannel wifiChannel(std::optional<std::uint32_t> frequencyMHz);

// The display text of the security mode, absent for modes without one (OWE, unknown mixes).
std::optional<std::string> wifiSecurityText(const AccessPointSecurity& security);

// The SSID as text: empty is absent, bytes that are not UTF-8 are repaired.
std::optional<std::string> wifiNetworkName(const std::optional<std::string>& ssid);

// The context of a reading. The name is taken only when `withName`; a signal that is not below 0
// and a rate that is not finite and above 0 are absent.
WiFiContext wifiContext(const WiFiReading& reading, bool withName);

} // namespace kestrune
