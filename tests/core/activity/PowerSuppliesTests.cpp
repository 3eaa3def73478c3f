/*
 * Battery readings are checked here at two levels. The table test hands key/value descriptions
 * straight to parsePowerSource, while the fixture tests start one stage earlier: they write small
 * attribute files under class/power_supply, let readPowerSupplies collect them and
 * describePowerSupplies turn them into the same kind of description, and then parse that. Files
 * have to be written before the tree is read. A supply that is not a usable battery shows up as an
 * empty optional, not as a missing entry.
 */
#include "core/activity/PowerSupplies.h"

#include "support/FixtureTree.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace kestrune {
namespace {
namespace KESTRUNE_THIS_FILE {

// Starts from a description that parses (50 of 100, on battery) and lets extra replace or add
// keys, so a case names just what differs. It cannot take a key away; a test for a missing key has
// to erase it afterwards.
PowerSourceDescription battery(PowerSourceDescription extra = {}) {
    PowerSourceDescription description = {{"Type", std::string("InternalBattery")},
                                          {"Is Present", true},
                                          {"Power Source State", std::string("Battery Power")},
                                          {"Current Capacity", 50.0},
                                          {"Max Capacity", 100.0}};
    for (auto& [key, value] : extra) {
        description[key] = value;
    }
    return description;
}

// Charging and full default to empty, which stands for "not known" and compares unequal to false.
BatteryObservation observation(bool external, std::optional<std::int64_t> percentage,
                               std::optional<bool> charging = std::nullopt,
                               std::optional<bool> full = std::nullopt) {
    BatteryObservation reading;
    reading.externalPower = external;
    reading.percentage = percentage;
    reading.charging = charging;
    reading.fullyCharged = full;
    return reading;
}

TEST(PowerSourceParse, ReadsOnlyPresentInternalBatteriesInAKnownState) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    struct Case {
        const char* name;
        PowerSourceDescription description;
        std::optional<BatteryObservation> expected;
    };
    // Faults fall into two groups. A bad identity (type, presence or power state missing its
    // expected value or value type) rejects the whole source. A bad capacity keeps the reading and
    // its external power but empties the percentage, and with it the full flag: 120 of 100 with Is
    // Charged true gives neither. The percentage is cut, not rounded, so 99.9 becomes 99, and a
    // charged flag counts as full at 100 but turns into false at 99.
    const Case cases[] = {
        {"half on battery", battery(), observation(false, 50)},
        {"on AC, charging",
         battery({{"Power Source State", std::string("AC Power")}, {"Is Charging", true}}),
         observation(true, 50, true)},
        {"rounds down", battery({{"Current Capacity", 99.9}}), observation(false, 99)},
        {"full and charged", battery({{"Current Capacity", 100.0}, {"Is Charged", true}}),
         observation(false, 100, std::nullopt, true)},
        {"charged at 99", battery({{"Current Capacity", 99.0}, {"Is Charged", true}}),
         observation(false, 99, std::nullopt, false)},
        {"not charged at 100", battery({{"Current Capacity", 100.0}, {"Is Charged", false}}),
         observation(false, 100, std::nullopt, false)},
        {"current above max", battery({{"Current Capacity", 120.0}, {"Is Charged", true}}),
         observation(false, std::nullopt)},
        {"max zero", battery({{"Max Capacity", 0.0}, {"Is Charged", true}}),
         observation(false, std::nullopt)},
        {"negative current", battery({{"Current Capacity", -1.0}}),
         observation(false, std::nullopt)},
        {"NaN current", battery({{"Current Capacity", nan}}), observation(false, std::nullopt)},
        {"infinite max", battery({{"Max Capacity", infinity}}), observation(false, std::nullopt)},
        {"capacity a text", battery({{"Current Capacity", std::string("50")}}),
         observation(false, std::nullopt)},
        {"charging a text", battery({{"Is Charging", std::string("yes")}}), observation(false, 50)},
        {"another type", battery({{"Type", std::string("UPS")}}), std::nullopt},
        {"type a flag", battery({{"Type", true}}), std::nullopt},
        {"not present", battery({{"Is Present", false}}), std::nullopt},
        {"presence a number", battery({{"Is Present", 1.0}}), std::nullopt},
        {"unknown state", battery({{"Power Source State", std::string("Off Line")}}), std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(parsePowerSource(c.description), c.expected) << c.name;
    }
    // A missing presence key is refused just like a false one, so presence has to be stated by the
    // source.
    PowerSourceDescription noPresence = battery();
    noPresence.erase("Is Present");
    EXPECT_EQ(parsePowerSource(noPresence), std::nullopt);
}

class PowerSupplyFolders : public ::testing::Test {
protected:
    // Each text gets a closing newline, as kernel attribute files have, so the reader must accept
    // "1\n" as 1 and "Battery\n" as Battery.
    void supply(const std::string& name, const std::map<std::string, std::string>& files) {
        for (const auto& [file, text] : files) {
            tree.file("class/power_supply/" + name + "/" + file, text + "\n");
        }
    }

    // Runs the whole chain and keeps the empty results, so positions match the supplies. That is
    // why tests with both AC and BAT0 look for the battery at index 1.
    std::vector<std::optional<BatteryObservation>> readings() {
        std::vector<std::optional<BatteryObservation>> all;
        for (const auto& description : describePowerSupplies(readPowerSupplies(tree.root()))) {
            all.push_back(parsePowerSource(description));
        }
        return all;
    }

    FixtureTree tree;
};

TEST_F(PowerSupplyFolders, ChargingLaptopOnMains) {
    supply("AC", {{"type", "Mains"}, {"online", "1"}});
    supply("BAT0", {{"type", "Battery"},
                    {"scope", "System"},
                    {"present", "1"},
                    {"status", "Charging"},
                    {"energy_now", "30000000"},
                    {"energy_full", "40000000"},
                    {"capacity", "90"}});
    // The mains entry gives no reading of its own, yet its online value of 1 becomes the battery's
    // external power. The energy files would give 30000000 / 40000000 = 75, so 90 can come from
    // the capacity file alone.
    EXPECT_EQ(readings(), (std::vector<std::optional<BatteryObservation>>{
                              std::nullopt, observation(true, 90, true, false)}))
        << "the kernel's percentage comes before the energy ratio";
}

TEST_F(PowerSupplyFolders, WithoutAPercentageTheEnergyRatioCounts) {
    supply("BAT0", {{"type", "Battery"},
                    {"status", "Discharging"},
                    {"energy_now", "30000000"},
                    {"energy_full", "40000000"}});
    // 30000000 / 40000000 gives 75. With no mains folder external power is false, and the absent
    // scope and present files do not disqualify the battery.
    EXPECT_EQ(readings()[0], observation(false, 75, false, false));
}

TEST_F(PowerSupplyFolders, ABatteryTheFirmwareCallsFullIsFullyCharged) {
    supply("AC", {{"type", "Mains"}, {"online", "1"}});
    supply("BAT0", {{"type", "Battery"},
                    {"status", "Full"},
                    {"energy_now", "38800000"},
                    {"energy_full", "40000000"},
                    {"capacity", "97"}});
    // Both the capacity file and the energy ratio (38800000 / 40000000) say 97, but the status
    // Full lifts the result to 100. Passing 97 on would lose the full state, because the parser
    // denies full below 100.
    EXPECT_EQ(readings()[1], observation(true, 100, false, true));
}

// Some batteries report charge instead of energy, so the charge_ pair has to serve when the
// energy_ pair and the capacity file are absent.
TEST_F(PowerSupplyFolders, FullBatteryReadFromChargeAttributes) {
    supply("ADP1", {{"type", "Mains"}, {"online", "1"}});
    supply("BAT1", {{"type", "Battery"},
                    {"status", "Full"},
                    {"charge_now", "4000000"},
                    {"charge_full", "4000000"}});
    EXPECT_EQ(readings()[1], observation(true, 100, false, true));
}

TEST_F(PowerSupplyFolders, DischargingOnBatteryWithOnlyAPercentage) {
    // A mains supply that exists but is offline must not count as external power.
    supply("AC", {{"type", "Mains"}, {"online", "0"}});
    supply("BAT0", {{"type", "Battery"}, {"status", "Discharging"}, {"capacity", "42"}});
    EXPECT_EQ(readings()[1], observation(false, 42, false, false));
}

TEST_F(PowerSupplyFolders, AUsbSupplyOnlineCountsAsExternalPower) {
    // "Not charging" is a known status, so charging is false here and not empty, even with
    // external power connected.
    supply("BAT0", {{"type", "Battery"}, {"status", "Not charging"}, {"capacity", "80"}});
    supply("ucsi-source-psy-1", {{"type", "USB"}, {"online", "1"}});
    EXPECT_EQ(readings()[0], observation(true, 80, false, false));
}

// Three different reasons lead to an empty result: a mains supply is no battery, scope Device
// marks a peripheral's battery, and present 0 means an empty bay. All three entries still appear
// in the list.
TEST_F(PowerSupplyFolders, DesktopWithoutBatteryAndPeripheralBatteriesGiveNoReading) {
    supply("AC", {{"type", "Mains"}, {"online", "1"}});
    supply("hidpp_battery_0", {{"type", "Battery"}, {"scope", "Device"}, {"capacity", "60"}});
    supply("BAT0", {{"type", "Battery"}, {"present", "0"}});
    EXPECT_EQ(readings(), (std::vector<std::optional<BatteryObservation>>{
                              std::nullopt, std::nullopt, std::nullopt}));
}

TEST_F(PowerSupplyFolders, NoPowerSupplyFolderGivesNoSupplies) {
    // A missing class/power_supply folder is an ordinary state and yields an empty list.
    EXPECT_TRUE(readPowerSupplies(tree.root()).empty());
}

// A number with trailing text is dropped whole: "12x" is not read as 12. The current capacity then
// comes from the capacity file, 33 on a scale of 100, and without a status file no charged flag is
// made up.
TEST_F(PowerSupplyFolders, UnreadableNumbersAndPresenceAreLeftOut) {
    supply("BAT0", {{"type", "Battery"},
                    {"present", "maybe"},
                    {"energy_now", "12x"},
                    {"energy_full", "100"},
                    {"capacity", "33"}});
    const auto descriptions = describePowerSupplies(readPowerSupplies(tree.root()));
    // Stops the test here on a wrong size, since the lines below index the first element.
    ASSERT_EQ(descriptions.size(), 1U);
    EXPECT_FALSE(descriptions[0].contains("Is Present"));
    EXPECT_EQ(std::get<double>(descriptions[0].at("Current Capacity")), 33.0);
    EXPECT_EQ(std::get<double>(descriptions[0].at("Max Capacity")), 100.0);
    EXPECT_FALSE(descriptions[0].contains("Is Charged"));
}

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune
