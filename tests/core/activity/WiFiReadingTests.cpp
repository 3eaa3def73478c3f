/*
 * Checks the steps that turn raw wireless readings into the values kept in a WiFiContext.
 * Frequency and security flags are first tested on their own through wifiChannel and
 * wifiSecurityText, then wifiContext is given whole readings and has to combine both results with
 * the name, signal and rate. Values that say nothing useful become absent.
 */
#include "core/activity/WiFiReading.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace kestrune {
namespace {
namespace KESTRUNE_THIS_FILE {

TEST(WiFiReadingTest, FrequenciesMapToBandAndChannel) {
    struct Case {
        std::optional<std::uint32_t> frequency;
        std::optional<std::string> band;
        std::optional<std::int64_t> channel;
    };
    // Channels are 5 MHz apart, counted from a base for each band: 5180 gives (5180 - 5000) / 5 =
    // 36 and 5955 gives (5955 - 5950) / 5 = 1. Two frequencies break the pattern and need their
    // own rule: 2484 is channel 14 and 5935 is channel 2. Frequencies just outside a band, such as
    // 2411 and 7126, give neither band nor channel.
    const Case cases[] = {
        {2412, "2.4 GHz", 1},
        {2437, "2.4 GHz", 6},
        {2472, "2.4 GHz", 13},
        {2484, "2.4 GHz", 14},
        {2411, std::nullopt, std::nullopt},
        {5150, "5 GHz", 30},
        {5180, "5 GHz", 36},
        {5895, "5 GHz", 179},
        {5935, "6 GHz", 2},
        {5955, "6 GHz", 1},
        {7115, "6 GHz", 233},
        {7126, std::nullopt, std::nullopt},
        {0, std::nullopt, std::nullopt},
        {std::nullopt, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frequency.value_or(0));
        const WiFiChannel channel = wifiChannel(c.frequency);
        EXPECT_EQ(channel.band, c.band);
        EXPECT_EQ(channel.channel, c.channel);
    }
}

TEST(WiFiReadingTest, SecurityFlagsMapToTheirTexts) {
    constexpr std::uint32_t psk = 0x100, eap = 0x200, sae = 0x400, owe = 0x800, suiteB = 0x2000;
    constexpr std::uint32_t ciphers = 0x8 | 0x80; // CCMP pair and group: never decide the text
    struct Case {
        AccessPointSecurity security;
        std::optional<std::string> text;
    };
    // The three numbers are the general, WPA and RSN flags. The same psk bit means WPA in the
    // second and WPA2 in the third, and both together give the combined text. WEP needs the first
    // flag with the other two at zero, so an RSN value holding ciphers alone is unknown, not WEP.
    const Case cases[] = {
        {{0, 0, 0}, "Open"},
        {{1, 0, 0}, "WEP"},
        {{1, psk | ciphers, 0}, "WPA Personal"},
        {{1, psk, psk | ciphers}, "WPA / WPA2 Personal"},
        {{1, 0, psk | ciphers}, "WPA2 Personal"},
        {{1, eap, 0}, "WPA Enterprise"},
        {{1, eap, eap}, "WPA / WPA2 Enterprise"},
        {{1, 0, eap}, "WPA2 Enterprise"},
        {{1, 0, sae | ciphers}, "WPA3 Personal"},
        {{1, 0, sae | psk}, "WPA2 / WPA3 Personal"},
        {{1, 0, suiteB}, "WPA3 Enterprise"},
        {{0, 0, owe}, std::nullopt},
        {{1, 0, ciphers}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.security.flags << "/" << c.security.wpaFlags << "/"
                                        << c.security.rsnFlags);
        EXPECT_EQ(wifiSecurityText(c.security), c.text);
    }
}

TEST(WiFiReadingTest, ContextKeepsOnlyMeaningfulValues) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    struct Case {
        std::optional<std::int64_t> signal;
        std::optional<double> rate;
        std::optional<std::int64_t> expectedSignal;
        std::optional<double> expectedRate;
    };
    // A signal is kept only below zero, and a rate only when it is finite and above zero. The two
    // are judged separately: -1 survives beside an infinite rate.
    const Case cases[] = {
        {-67, 866.0, -67, 866.0},
        {0, 0.0, std::nullopt, std::nullopt},
        {5, nan, std::nullopt, std::nullopt},
        {-1, infinity, -1, std::nullopt},
        {std::nullopt, -54.0, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        WiFiReading reading{.interfaceName = "wlan0", .signalDBM = c.signal, .bitrateMbps = c.rate};
        const WiFiContext context = wifiContext(reading, true);
        EXPECT_EQ(context.signalDBM, c.expectedSignal);
        EXPECT_EQ(context.linkRateMbps, c.expectedRate);
    }
}

TEST(WiFiReadingTest, TheNameIsTakenOnlyWhenAllowedAndRepaired) {
    WiFiReading reading{.interfaceName = "wlan0",
                        .ssid = std::string("Caf\xe9", 4),
                        .frequencyMHz = 5180,
                        .security = AccessPointSecurity{1, 0, 0x100}};
    const WiFiContext named = wifiContext(reading, true);
    EXPECT_EQ(named.networkName, "Caf\xEF\xBF\xBD");
    EXPECT_EQ(named.band, "5 GHz");
    EXPECT_EQ(named.channel, 36);
    EXPECT_EQ(named.security, "WPA2 Personal");

    // Withholding permission drops the name but leaves the rest of the context intact.
    const WiFiContext unnamed = wifiContext(reading, false);
    EXPECT_EQ(unnamed.networkName, std::nullopt);
    EXPECT_EQ(unnamed.band, "5 GHz");

    reading.ssid = "";
    EXPECT_EQ(wifiContext(reading, true).networkName, std::nullopt);
    // Without any flags read, the security is unknown, not open.
    reading.security.reset();
    EXPECT_EQ(wifiContext(reading, true).security, std::nullopt);
}

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune
