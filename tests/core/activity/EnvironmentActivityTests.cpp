/*
 * Checks the JSON form and equality of one record type that serves volumes, displays and thermal
 * states. Apart from the device name its fields are optional, and a record writes only those it
 * carries. The factory takes name, path, connection and state; the tests set the remaining fields
 * afterwards.
 */
#include "DecodeCases.h"

#include "core/activity/EnvironmentActivity.h"

#include <gtest/gtest.h>

namespace kestrune {
namespace {
namespace KESTRUNE_THIS_FILE {

using testing::expectDecodeCases;
using testing::expectRoundTrip;

TEST(EnvironmentActivity, EncodesOnlyWhatTheRecordCarries) {
    auto thermal = EnvironmentActivity::make("Mac", std::nullopt, std::nullopt, "serious");
    thermal.previousState = "fair";
    EXPECT_EQ(encodeJson(thermal),
              R"({"deviceName":"Mac","previousState":"fair","state":"serious"})");
    // Keys keep a fixed order whatever the order of assignment, so this one appears before state
    // although it is set last.
    thermal.elevatedSince = Date(12.5);
    EXPECT_EQ(encodeJson(thermal),
              R"({"deviceName":"Mac","previousState":"fair","elevatedSince":12.5,)"
              R"("state":"serious"})");

    // A false connection is still written, since it tells an unmounted volume from a record that
    // says nothing about connection.
    const auto unmounted = EnvironmentActivity::make("Backup", "/Volumes/Backup", false);
    EXPECT_EQ(encodeJson(unmounted),
              R"({"deviceName":"Backup","path":"/Volumes/Backup","connected":false})");

    EnvironmentActivity reconfigured = EnvironmentActivity::make("Studio Display");
    reconfigured.display = DisplayContext{5120, 2880, 2560, 1440, 2, 60, false};
    reconfigured.previousDisplay = DisplayContext{5120, 2880, 1920, 1080, 2, std::nullopt, false};
    // A changed display was neither connected nor disconnected, so the key must be absent and not
    // false.
    EXPECT_EQ(encodeJson(reconfigured).find("connected"), std::string::npos);
}

TEST(EnvironmentActivity, RoundTripsAndDiffersByEveryField) {
    EnvironmentActivity mounted = EnvironmentActivity::make("Backup", "/Volumes/Backup", true);
    // Only the round trip is checked here, so a volume field must take part in equality for its
    // loss to be noticed.
    mounted.volume = VolumeContext{.name = "Backup",
                                   .capacity = 1'000'000'000'000,
                                   .fileSystem = "ext4",
                                   .local = true,
                                   .internalDevice = false,
                                   .readOnly = false};
    expectRoundTrip(mounted);

    EnvironmentActivity display = EnvironmentActivity::make("Built-in", std::nullopt, true);
    display.display = DisplayContext{3024, 1964, 1512, 982, 2, 120, true};
    display.previousDisplay = DisplayContext{800, 600, 400, 300, 2, std::nullopt, false};
    expectRoundTrip(display);

    auto thermal = EnvironmentActivity::make("Mac", std::nullopt, std::nullopt, "nominal");
    thermal.previousState = "critical";
    thermal.elevatedSince = Date(-1.25);
    expectRoundTrip(thermal);
    // The copy differs in the start time alone, by a quarter of a second, so equality must include
    // the date with its fraction.
    auto otherStart = thermal;
    otherStart.elevatedSince = Date(-1.0);
    EXPECT_NE(thermal, otherStart);
}

TEST(EnvironmentActivity, DecodingIsStrict) {
    // Keys left out decode to the same absent values that the factory leaves by default.
    EXPECT_EQ(decodeJson<EnvironmentActivity>(R"({"deviceName":"Mac"})"),
              EnvironmentActivity::make("Mac"));
    // An optional volume or display may be null, but one that is present must have its own
    // required keys, otherwise the whole record is rejected.
    expectDecodeCases<EnvironmentActivity>({
        {"nulls and unknown keys",
         R"({"deviceName":"A","path":null,"volume":null,"display":null,"serial":"x"})", true},
        {"no deviceName", R"({"path":"/Volumes/A"})", false},
        {"connected as a number", R"({"deviceName":"A","connected":0})", false},
        {"elevatedSince as text", R"({"deviceName":"Mac","elevatedSince":"now"})", false},
        {"bad volume", R"({"deviceName":"A","volume":{"capacity":1}})", false},
        {"bad display", R"({"deviceName":"A","display":{"pixelWidth":1}})", false},
    });
}

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune
