/*
 * Reads the power supplies listed in sysfs, translates them into keyed descriptions and parses a
 * description into a battery observation. readPowerSupplies() gathers raw text,
 * describePowerSupplies() turns it into typed values, and parsePowerSource() looks those values up
 * again. The key spellings and value types of the last two must agree, because the parser treats a
 * value of the wrong type like a missing one. External power is decided once over the whole list
 * and written into each description.
 */
#include "core/activity/PowerSupplies.h"

#include "core/activity/SysfsAttribute.h"
#include "core/platform/Paths.h"

#include <array>
#include <charconv>
#include <cmath>
#include <string_view>

namespace kestrune {

namespace {

// Only these attributes are read from sysfs, so one that the code below looks up must be listed
// here too.
constexpr std::array<std::string_view, 10> attributeNames = {
    "type",       "scope",       "present",    "online",      "status",
    "energy_now", "energy_full", "charge_now", "charge_full", "capacity"};

std::optional<std::string> attribute(const PowerSupplyAttributes& supply, const char* name) {
    const auto found = supply.values.find(name);
    if (found == supply.values.end()) {
        return std::nullopt;
    }
    return found->second;
}

// sysfs numbers are decimal integers; a partial or empty number is no number.
std::optional<double> number(const std::optional<std::string>& text) {
    if (!text || text->empty()) {
        return std::nullopt;
    }
    double value = 0;
    const char* end = text->data() + text->size();
    // Parsing as double also lets "inf" and "nan" through; parsePowerSource() later ignores
    // capacities that are not finite.
    const auto [stop, error] = std::from_chars(text->data(), end, value);
    if (error != std::errc() || stop != end) {
        return std::nullopt;
    }
    return value;
}

// Keeps "unknown" apart from "no": a missing attribute or other text gives nothing instead of
// false.
std::optional<bool> flag(const std::optional<std::string>& text) {
    if (text == "1") {
        return true;
    }
    if (text == "0") {
        return false;
    }
    return std::nullopt;
}

// A supply without a scope attribute still counts, since an absent value differs from "Device".
// That scope marks a battery powering a peripheral, not the computer.
bool isSystemBattery(const PowerSupplyAttributes& supply) {
    return attribute(supply, "type") == "Battery" && attribute(supply, "scope") != "Device";
}

bool isExternalPowerOnline(const std::vector<PowerSupplyAttributes>& supplies) {
    for (const PowerSupplyAttributes& supply : supplies) {
        const auto type = attribute(supply, "type");
        if ((type == "Mains" || type == "USB") && flag(attribute(supply, "online")) == true) {
            return true;
        }
    }
    return false;
}

// The kernel's own percentage comes first, and a battery the firmware calls full is at 100:
// firmware often stops charging at 97–99 % of the last full energy, and that battery is charged.
void addCapacities(const PowerSupplyAttributes& supply, PowerSourceDescription& description) {
    if (attribute(supply, "status") == "Full") {
        description["Current Capacity"] = 100.0;
        description["Max Capacity"] = 100.0;
        return;
    }
    if (const auto percent = number(attribute(supply, "capacity"))) {
        description["Current Capacity"] = *percent;
        description["Max Capacity"] = 100.0;
        return;
    }
    // Both numbers must come from the same pair, as energy and charge are different quantities. An
    // energy_now of 30000000 with an energy_full of 40000000 ends up as 75 percent in
    // parsePowerSource(). If neither pair is complete, no capacity is set and the reading has no
    // percentage.
    const std::array<std::pair<const char*, const char*>, 2> pairs = {
        std::pair{"energy_now", "energy_full"}, std::pair{"charge_now", "charge_full"}};
    for (const auto& [now, full] : pairs) {
        const auto current = number(attribute(supply, now));
        const auto maximum = number(attribute(supply, full));
        if (current && maximum) {
            description["Current Capacity"] = *current;
            description["Max Capacity"] = *maximum;
            return;
        }
    }
}

// Gives null both for a missing key and for a value of another type. The pointer refers into the
// description and must not outlive it.
template <class T> const T* held(const PowerSourceDescription& description, const char* key) {
    const auto found = description.find(key);
    return found == description.end() ? nullptr : std::get_if<T>(&found->second);
}

} // namespace

std::vector<PowerSupplyAttributes> readPowerSupplies(const std::string& sysfsRoot) {
    const std::string folder = Paths::appending(sysfsRoot, "class/power_supply");
    std::vector<PowerSupplyAttributes> supplies;
    for (const std::string& name : sysfsEntries(folder)) {
        PowerSupplyAttributes supply{name, {}};
        const std::string supplyFolder = Paths::appending(folder, name);
        for (std::string_view attributeName : attributeNames) {
            // An attribute that yields no text is left out of the map, which attribute() later
            // reports as absent.
            if (auto text = readSysfsAttribute(Paths::appending(supplyFolder, attributeName))) {
                supply.values.emplace(attributeName, std::move(*text));
            }
        }
        supplies.push_back(std::move(supply));
    }
    return supplies;
}

std::vector<PowerSourceDescription>
describePowerSupplies(const std::vector<PowerSupplyAttributes>& supplies) {
    const bool externalPower = isExternalPowerOnline(supplies);
    std::vector<PowerSourceDescription> descriptions;
    for (const PowerSupplyAttributes& supply : supplies) {
        PowerSourceDescription description;
        // A peripheral's battery keeps its raw type "Battery" in the branch below, so
        // parsePowerSource() turns it away.
        if (isSystemBattery(supply)) {
            description["Type"] = std::string("InternalBattery");
        } else if (const auto type = attribute(supply, "type")) {
            description["Type"] = *type;
        }
        const auto present = attribute(supply, "present");
        // A supply without this attribute is taken as present. Text other than "0" or "1" leaves
        // the key unset, and parsePowerSource() then returns nothing.
        if (!present) {
            description["Is Present"] = true;
        } else if (const auto isPresent = flag(present)) {
            description["Is Present"] = *isPresent;
        }
        description["Power Source State"] =
            std::string(externalPower ? "AC Power" : "Battery Power");
        addCapacities(supply, description);
        // Without a status both keys stay unset, which the parser can tell from false;
        // "Discharging" sets both to false.
        if (const auto status = attribute(supply, "status")) {
            description["Is Charged"] = *status == "Full";
            description["Is Charging"] = *status == "Charging";
        }
        descriptions.push_back(std::move(description));
    }
    return descriptions;
}

// Type, presence and power state are required, and failing one gives no observation. Capacity and
// charge values are optional: without them the matching fields keep their defaults.
std::optional<BatteryObservation> parsePowerSource(const PowerSourceDescription& description) {
    const auto* type = held<std::string>(description, "Type");
    if (type == nullptr || *type != "InternalBattery") {
        return std::nullopt;
    }
    const auto* present = held<bool>(description, "Is Present");
    if (present == nullptr || !*present) {
        return std::nullopt;
    }
    const auto* state = held<std::string>(description, "Power Source State");
    if (state == nullptr || (*state != "AC Power" && *state != "Battery Power")) {
        return std::nullopt;
    }

    std::optional<std::int64_t> percentage;
    const auto* current = held<double>(description, "Current Capacity");
    const auto* maximum = held<double>(description, "Max Capacity");
    // Rules out a division by zero and a cast of a non-finite value. A current capacity above the
    // maximum, such as 51 of 50, gives no percentage and is not clamped to 100.
    if (current != nullptr && maximum != nullptr && std::isfinite(*current) && *current >= 0 &&
        std::isfinite(*maximum) && *maximum > 0 && *current <= *maximum) {
        percentage = static_cast<std::int64_t>(std::floor(*current / *maximum * 100));
    }
    const auto* charged = held<bool>(description, "Is Charged");
    const auto* charging = held<bool>(description, "Is Charging");

    BatteryObservation reading;
    reading.externalPower = *state == "AC Power";
    if (charging != nullptr) {
        reading.charging = *charging;
    }
    // Needs the charged flag and a computed 100 together. For a "Full" status addCapacities()
    // supplies 100 of 100, so the two agree.
    if (charged != nullptr && percentage) {
        reading.fullyCharged = *charged && *percentage == 100;
    }
    if (percentage && *percentage >= 0 && *percentage <= 100) {
        reading.percentage = percentage;
    }
    return reading;
}

} // namespace kestrune
