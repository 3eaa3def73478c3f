/*
 * Checks the JSON form of a Wi-Fi context and two different notions of equality. WiFiContext
 * compares its full details, so a changed signal or a lost rate makes two contexts differ.
 * WiFiObservation looks at the link flag and the network name alone, so moving between access
 * points of one network is no difference.
 */
#include "ActivitySamples.h"
#include "DecodeCases.h"

#include "core/activity/WiFiContext.h"

#include <gtest/gtest.h>

namespace kestrune {
namespace {
namespace KESTRUNE_THIS_FILE {

using testing::expectDecodeCases;
using testing::expectRoundTrip;

const WiFiContext home{.networkName = "Home",
                       .band = "2.4 GHz",
                       .channel = 6,
                       .security = "WPA2 Personal",
                       .signalDBM = -61,
                       .linkRateMbps = 144.5};

TEST(WiFiContext, JsonForm) {
    EXPECT_EQ(encodeJson(WiFiContext{}), "{}");
    EXPECT_EQ(decodeJson<WiFiContext>("{}"), WiFiContext{});
    EXPECT_EQ(encodeJson(home),
              R"({"networkName":"Home","band":"2.4 GHz","channel":6,)"
              R"("security":"WPA2 Personal","signalDBM":-61,"linkRateMbps":144.5})");
    expectRoundTrip(home);
    WiFiContext zeroRate;
    // A rate of zero is a value of its own and must not be lost as if it were absent.
    zeroRate.linkRateMbps = 0.0;
    expectRoundTrip(zeroRate);
    EXPECT_EQ(decodeJson<WiFiContext>(R"({"channel":null})").channel, std::nullopt);
    // The flag tells whether decoding succeeds. The rate is a floating-point number, so 300 is
    // accepted for it, but the signal is an integer and -61.5 is refused instead of rounded.
    expectDecodeCases<WiFiContext>({
        {"unknown keys", R"({"bssid":"x","networkName":"Home"})", true},
        {"rate written as an integer", R"({"linkRateMbps":300})", true},
        {"channel as text", R"({"channel":"36"})", false},
        {"name as a number", R"({"networkName":5})", false},
        {"signal with a fraction", R"({"signalDBM":-61.5})", false},
    });
}

TEST(WiFiContext, EveryFieldCounts) {
    WiFiContext weaker = home;
    weaker.signalDBM = -80;
    EXPECT_NE(weaker, home);
    WiFiContext noRate = home;
    noRate.linkRateMbps.reset();
    EXPECT_NE(noRate, home);
}

TEST(WiFiObservation, EqualityLooksOnlyAtTheLinkAndTheName) {
    const WiFiContext homeElsewhere{.networkName = "Home",
                                    .band = "5 GHz",
                                    .channel = 36,
                                    .security = std::nullopt,
                                    .signalDBM = -40,
                                    .linkRateMbps = 866.7};
    const struct {
        const char* situation;
        WiFiObservation a;
        WiFiObservation b;
        bool equal;
    } cases[] = {
        {"no context and a context without a name",
         {true, std::nullopt},
         {true, WiFiContext{}},
         true},
        {"same name, other details", {true, home}, {true, homeElsewhere}, true},
        {"link flag differs", {true, home}, {false, home}, false},
        {"name differs by case", {true, home}, {true, testing::wifiNamed("home")}, false},
        {"a name against none", {true, home}, {true, testing::wifiOnBand("2.4 GHz")}, false},
        {"both disconnected without context", {false, std::nullopt}, {false, std::nullopt}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.situation);
        EXPECT_EQ(c.a == c.b, c.equal);
        // Comparing in both directions catches an equality that treats its two sides differently,
        // for example one that handles a missing context on the left only.
        EXPECT_EQ(c.b == c.a, c.equal);
        EXPECT_EQ(c.a != c.b, !c.equal);
    }
}

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune
