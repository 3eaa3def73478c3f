#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace kestrune::Nl80211 {

// What the kernel says of a Wi-Fi interface (NL80211_CMD_NEW_INTERFACE).
struct Interface {
    // Bytes, not necessarily UTF-8; absent when not associated.
    std::optional<std::string> ssid;
    std::optional<std::uint32_t> frequencyMHz;

    friend bool operator==(const Interface&, const Interface&) = default;
};

// One station the interface talks to: in managed mode, its access point (NL80211_CMD_NEW_STATION).
struct Station {
    // "aa:bb:cc:dd:ee:ff", lowercase.
    std::string bssid;
    std::optional<std::int64_t> signalDBM;
    std::optional<double> bitrateMbps;

    friend bool operator==(const Station&, const Station&) = default;
};

// One channel of a survey (NL80211_CMD_NEW_SURVEY_RESULTS).
struct Survey {
    std::optional<std::uint32_t> frequencyMHz;
    bool inUse = false;
    std::optional<std::int64_t> noiseDBM;

    friend bool operator==(const Survey&, const Survey&) = default;
};

// What one batch of received messages says. Malformed messages are skipped; a message cut short
// ends the batch.
template <class Item> struct Messages {
    std::vector<Item> items;
    bool done = false;
    bool failed = false;
};
Messages<Interface> parseInterfaceMessages(std::span<const std::uint8_t> bytes);
Messages<Station> parseStationMessages(std::span<const std::uint8_t> bytes);
Messages<Survey> parseSurveyMessages(std::span<const std::uint8_t> bytes);

// Everything nl80211 tells of one interface; each field absent when it said nothing.
struct Reading {
    bool known = false;
    std::optional<std::string> ssid;
    std::optional<std::uint32_t> frequencyMHz;
    std::optional<std::string> bssid;
    std::optional<std::int64_t> signalDBM;
    std::optional<double> bitrateMbps;
    std::optional<std::int64_t> noiseDBM;
};

// Reads the interface, the station of `bssid` (any station when absent) and the survey of the
// channel in use, within `budgetMs` in all. Nothing is known when nl80211 is missing, the
// interface is not Wi-Fi or the kernel does not answer in time.
Reading read(const std::string& interfaceName, const std::optional<std::string>& bssid,
             int budgetMs = 100);

} // namespace kestrune::Nl80211
