/*
 * Checks how thermal zone readings become one of the states nominal, fair, serious or critical,
 * and how the readings are gathered from a sysfs-like tree. The first test hands made-up zones
 * straight to thermalState. The second builds a folder tree, reads it with readThermalZones and
 * passes the result on to thermalState, which joins both halves. Temperatures and trip values stay
 * text in millidegrees until thermalState judges them.
 */
#include "core/activity/ThermalZones.h"

#include "support/FixtureTree.h"

#include <gtest/gtest.h>

namespace kestrune {
namespace {
namespace KESTRUNE_THIS_FILE {

ThermalZoneReading zone(const char* temperature, std::vector<ThermalZoneReading::Trip> trips) {
    return {temperature, std::move(trips)};
}

TEST(ThermalState, TheHighestZoneDecides) {
    const std::vector<ThermalZoneReading::Trip> laptop = {
        {"active", "50000"}, {"passive", "90000"}, {"hot", "100000"}, {"critical", "105000"}};
    struct Case {
        const char* name;
        std::vector<ThermalZoneReading> zones;
        const char* expected;
    };
    // The margin below a trip is 5000 and inclusive: 84999 is 5001 under the passive trip at 90000
    // and stays nominal, while 85000 is exactly 5000 under and becomes fair. A trip at 0 or below
    // has to be ignored, or a zone at 20000 would count as past it.
    const Case cases[] = {
        {"no zones", {}, "nominal"},
        {"cool", {zone("40000", laptop)}, "nominal"},
        {"above an active trip only", {zone("60000", laptop)}, "nominal"},
        {"just over 5 below passive", {zone("84999", laptop)}, "nominal"},
        {"5 below passive", {zone("85000", laptop)}, "fair"},
        {"at passive", {zone("90000", laptop)}, "serious"},
        {"5 below hot", {zone("95000", laptop)}, "serious"},
        {"at hot", {zone("100000", laptop)}, "critical"},
        {"within 5 of critical only", {zone("61000", {{"critical", "65000"}})}, "fair"},
        {"worst of two zones", {zone("40000", laptop), zone("91000", laptop)}, "serious"},
        {"unreadable temperature", {zone("", laptop), zone("abc", laptop)}, "nominal"},
        {"unused trip at 0", {zone("20000", {{"passive", "0"}})}, "nominal"},
        {"negative trip", {zone("20000", {{"critical", "-273200"}})}, "nominal"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(thermalState(c.zones), c.expected) << c.name;
    }
}

TEST(ThermalZones, ReadsZonesAndTheirTripsFromSysfs) {
    FixtureTree tree;
    // The files end in a newline as sysfs files do, and the reader has to strip it for the texts
    // below to match.
    tree.file("class/thermal/thermal_zone0/temp", "91000\n");
    tree.file("class/thermal/thermal_zone0/trip_point_0_type", "passive\n");
    tree.file("class/thermal/thermal_zone0/trip_point_0_temp", "90000\n");
    tree.file("class/thermal/thermal_zone0/trip_point_1_type", "critical\n");
    tree.file("class/thermal/thermal_zone0/trip_point_1_temp", "105000\n");
    // A zone whose sensor is off fails the read: it is left out.
    tree.folder("class/thermal/thermal_zone1");
    tree.file("class/thermal/cooling_device0/cur_state", "0\n");
    const auto zones = readThermalZones(tree.root());
    ASSERT_EQ(zones.size(), 1U);
    EXPECT_EQ(zones[0].temperature, "91000");
    ASSERT_EQ(zones[0].trips.size(), 2U);
    EXPECT_EQ(zones[0].trips[1].type, "critical");
    EXPECT_EQ(thermalState(zones), "serious");
    EXPECT_TRUE(readThermalZones(tree.path("missing")).empty());
}

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune
