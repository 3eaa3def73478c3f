#pragma once

#include "core/activity/BatteryObservation.h"

#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace kestrune {

// One value of a power-source description: text, Boolean or number.
using PowerSourceValue = std::variant<std::string, bool, double>;

// A power source described with the keys the battery monitor reads: "Type" ("InternalBattery"
// for the computer's own battery), "Is Present", "Power Source State" ("AC Power" or
// "Battery Power"), "Current Capacity" and "Max Capacity", "Is Charged", "Is Charging". A key
// whose reading is missing or unreadable is left out.
using PowerSourceDescription = std::map<std::string, PowerSourceValue>;

// The attribute files of one /sys/class/power_supply/<name> folder that were read, by file name,
// each text with its surrounding white space removed.
struct PowerSupplyAttributes {
    std::string name;
    std::map<std::string, std::string> values;
};

// Every supply under <sysfsRoot>/class/power_supply, in name order. A folder that cannot be
// listed gives none; an attribute that cannot be read is missing from its map. Never throws.
std::vector<PowerSupplyAttributes> readPowerSupplies(const std::string& sysfsRoot);

// One description per supply, in the given order. A "Battery" whose scope is not "Device" is the
// "InternalBattery"; other supplies keep their sysfs type. "Is Present" comes from `present`
// (missing counts as present); the state is "AC Power" while a "Mains" or "USB" supply is online;
// the capacities come from energy_now/energy_full, else charge_now/charge_full, else capacity
// over 100; `status` "Full" gives "Is Charged", "Charging" gives "Is Charging".
std::vector<PowerSourceDescription>
describePowerSupplies(const std::vector<PowerSupplyAttributes>& supplies);

// The reading of one description, or none when it is not a present internal battery in a known
// power state. The percentage is the capacity ratio rounded down, only for finite capacities with
// the current one within 0 and a maximum above 0, and kept only within 0...100; fully charged
// needs "Is Charged" and 100 %.
std::optional<BatteryObservation> parsePowerSource(const PowerSourceDescription& description);

} // namespace kestrune
