/*
 * Turns the raw values read from a Wi-Fi interface into a displayable context. wifiContext() runs
 * the other three conversions, from frequency to band and channel, from advertised flags to a
 * security text and from SSID bytes to a name, and filters signal and rate itself. Input that fits
 * no known case leaves its field absent and raises no error.
 */
#include "core/activity/WiFiReading.h"

#include "core/platform/Text.h"

#include <cmath>

namespace kestrune {
namespace {

constexpr std::uint32_t privacyFlag = 0x1;

// NM_802_11_AP_SEC_KEY_MGMT_*
constexpr std::uint32_t keyManagementPsk = 0x100;
constexpr std::uint32_t keyManagement8021x = 0x200;
constexpr std::uint32_t keyManagementSae = 0x400;
constexpr std::uint32_t keyManagementOwe = 0x800;
constexpr std::uint32_t keyManagementOweTransition = 0x1000;
constexpr std::uint32_t keyManagementSuiteB192 = 0x2000;

// The same key management in WPA, in RSN or in both: the first, third or second text.
std::optional<std::string> generationText(bool inWpa, bool inRsn, const char* wpa, const char* both,
                                          const char* rsn) {
    // The mixed case has to come first, or it would be reported as plain WPA.
    if (inWpa && inRsn) {
        return both;
    }
    if (inWpa) {
        return wpa;
    }
    if (inRsn) {
        return rsn;
    }
    return std::nullopt;
}

} // namespace

WiFiChannel wifiChannel(std::optional<std::uint32_t> frequencyMHz) {
    if (!frequencyMHz) {
        return {};
    }
    const auto f = static_cast<std::int64_t>(*frequencyMHz);
    if (f >= 2412 && f <= 2484) {
        // Channels lie 5 MHz apart: 2437 gives (2437 - 2407) / 5 = 6. Channel 14 is off that grid;
        // the formula would make 2484 channel 15.
        return {"2.4 GHz", f == 2484 ? 14 : (f - 2407) / 5};
    }
    if (f >= 5150 && f <= 5895) {
        return {"5 GHz", (f - 5000) / 5};
    }
    if (f >= 5925 && f <= 7125) {
        // 5955 gives channel 1. 5935 is the exception, since the formula would give -3 for channel
        // 2.
        return {"6 GHz", f == 5935 ? 2 : (f - 5950) / 5};
    }
    return {};
}

std::optional<std::string> wifiSecurityText(const AccessPointSecurity& security) {
    const std::uint32_t wpa = security.wpaFlags;
    const std::uint32_t rsn = security.rsnFlags;
    // The privacy bit matters just here; once either element carries flags, it is ignored.
    if (wpa == 0 && rsn == 0) {
        return (security.flags & privacyFlag) != 0 ? "WEP" : "Open";
    }
    const std::uint32_t both = wpa | rsn;
    // From here on the first match wins, so the order decides mixed modes: an access point with
    // both OWE and PSK has no text.
    if ((both & (keyManagementOwe | keyManagementOweTransition)) != 0) {
        return std::nullopt;
    }
    if ((both & keyManagementSuiteB192) != 0) {
        return "WPA3 Enterprise";
    }
    if ((both & keyManagementSae) != 0) {
        return (both & keyManagementPsk) != 0 ? "WPA2 / WPA3 Personal" : "WPA3 Personal";
    }
    if (auto personal = generationText((wpa & keyManagementPsk) != 0, (rsn & keyManagementPsk) != 0,
                                       "WPA Personal", "WPA / WPA2 Personal", "WPA2 Personal")) {
        return personal;
    }
    return generationText((wpa & keyManagement8021x) != 0, (rsn & keyManagement8021x) != 0,
                          "WPA Enterprise", "WPA / WPA2 Enterprise", "WPA2 Enterprise");
}

std::optional<std::string> wifiNetworkName(const std::optional<std::string>& ssid) {
    if (!ssid || ssid->empty()) {
        return std::nullopt;
    }
    return Text::repairedUtf8(*ssid);
}

WiFiContext wifiContext(const WiFiReading& reading, bool withName) {
    WiFiContext context;
    if (withName) {
        context.networkName = wifiNetworkName(reading.ssid);
    }
    WiFiChannel channel = wifiChannel(reading.frequencyMHz);
    context.band = std::move(channel.band);
    context.channel = channel.channel;
    if (reading.security) {
        context.security = wifiSecurityText(*reading.security);
    }
    if (reading.signalDBM && *reading.signalDBM < 0) {
        context.signalDBM = reading.signalDBM;
    }
    // Infinity would pass the sign test, hence the separate check for a finite rate.
    if (reading.bitrateMbps && std::isfinite(*reading.bitrateMbps) && *reading.bitrateMbps > 0) {
        context.linkRateMbps = reading.bitrateMbps;
    }
    return context;
}

} // namespace kestrune
