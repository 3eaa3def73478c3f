/*
 * Translates systemd units and desktop autostart entries into dictionaries with the keys of a
 * launchd property list, so that both can be read in one form. Label, RunAtLoad and Disabled are
 * set in every definition; the other keys appear only when the source gives a usable value. The
 * small setters hold that rule for text, seconds and arguments, and fromUnit() applies it itself
 * to lists, restarts and the environment.
 */
#include "core/capture/ServiceDefinition.h"

#include <cmath>
#include <cstdint>

namespace kestrune::ServiceDefinition {

namespace {

PlistValue::Array textArray(const std::vector<std::string>& words) {
    PlistValue::Array array;
    array.reserve(words.size());
    for (const std::string& word : words) {
        array.emplace_back(word);
    }
    return array;
}

void setArguments(PlistValue::Dictionary& definition, const std::vector<std::string>& words) {
    if (!words.empty()) {
        definition["ProgramArguments"] = textArray(words);
    }
}

void setText(PlistValue::Dictionary& definition, const std::string& key, const std::string* value) {
    if (value != nullptr && !value->empty()) {
        definition[key] = *value;
    }
}

void setSeconds(PlistValue::Dictionary& definition, const std::string& key,
                const std::string* value) {
    if (value == nullptr) {
        return;
    }
    // A span that cannot be parsed leaves the key out.
    if (const std::optional<double> seconds = parseUnitTimeSpan(*value)) {
        // Whole seconds are stored as integers, as a property list would hold them.
        const double whole = std::floor(*seconds);
        // 90 seconds are stored as the integer 90, and 0.5 as a double. The upper bound keeps the
        // cast within the range of the integer type; infinity equals its own floor, so it too is
        // turned away by the bound.
        if (whole == *seconds && whole < 9.0e15) {
            definition[key] = static_cast<std::int64_t>(whole);
        } else {
            definition[key] = *seconds;
        }
    }
}

} // namespace

PlistValue::Dictionary fromUnit(const std::string& name, const UnitFile& unit, bool wanted,
                                bool masked) {
    PlistValue::Dictionary definition;
    definition["Label"] = name;
    // The two flags are independent: a unit both wanted and masked has RunAtLoad and Disabled set.
    definition["RunAtLoad"] = wanted;
    definition["Disabled"] = masked;

    const std::vector<std::string> starts = unit.list("Service", "ExecStart");
    // Only the first ExecStart command is kept, as there is a single argument list.
    if (!starts.empty()) {
        setArguments(definition, splitUnitCommand(starts.front()));
    }
    // "always" becomes true, "on-failure" becomes a dictionary that keeps the word, and "no" or an
    // empty value leaves KeepAlive out.
    if (const std::string* restart = unit.last("Service", "Restart");
        restart != nullptr && !restart->empty() && *restart != "no") {
        if (*restart == "always") {
            definition["KeepAlive"] = true;
        } else {
            definition["KeepAlive"] = PlistValue::Dictionary{{"Restart", *restart}};
        }
    }
    setSeconds(definition, "ThrottleInterval", unit.last("Service", "RestartSec"));
    setSeconds(definition, "StartInterval", unit.last("Timer", "OnUnitActiveSec"));
    setText(definition, "UserName", unit.last("Service", "User"));
    setText(definition, "GroupName", unit.last("Service", "Group"));
    setText(definition, "WorkingDirectory", unit.last("Service", "WorkingDirectory"));
    if (const std::vector<std::string> calendar = unit.list("Timer", "OnCalendar");
        !calendar.empty()) {
        // Calendar expressions stay as the unit's own text and are not split into launchd's
        // calendar fields.
        definition["StartCalendarInterval"] = textArray(calendar);
    }
    if (const std::vector<std::string> paths = unit.list("Path", "PathChanged"); !paths.empty()) {
        definition["WatchPaths"] = textArray(paths);
    }
    if (const std::vector<std::string> listen = unit.list("Socket", "ListenStream");
        !listen.empty()) {
        definition["Sockets"] = textArray(listen);
    }
    if (const std::vector<std::string> environment = unit.list("Service", "Environment");
        !environment.empty()) {
        PlistValue::Dictionary variables;
        for (const std::string& line : environment) {
            // One line can hold several assignments: A=1 B=x=y gives A the value "1" and B the
            // value "x=y", because the split is at the first equals sign. Words without a name or
            // without an equals sign are skipped, and a later assignment to the same name replaces
            // the earlier one.
            for (const std::string& assignment : splitUnitCommand(line)) {
                const std::size_t equals = assignment.find('=');
                if (equals != std::string::npos && equals > 0) {
                    variables[assignment.substr(0, equals)] = assignment.substr(equals + 1);
                }
            }
        }
        if (!variables.empty()) {
            definition["EnvironmentVariables"] = std::move(variables);
        }
    }
    return definition;
}

PlistValue::Dictionary fromAutostartEntry(const std::string& fileID,
                                          const DesktopEntryGroup& entry) {
    PlistValue::Dictionary definition;
    definition["Label"] = fileID;
    definition["RunAtLoad"] = true;
    const std::string* enabled = entry.value("X-GNOME-Autostart-enabled");
    // Only the exact text "false" switches the entry off through the GNOME key; a missing key
    // leaves the decision to Hidden.
    definition["Disabled"] = entry.isTrue("Hidden") || (enabled != nullptr && *enabled == "false");
    if (const std::string* exec = entry.value("Exec")) {
        setArguments(definition, splitDesktopExec(*exec));
    }
    if (const std::string* path = entry.value("Path"); path != nullptr && !path->empty()) {
        definition["WorkingDirectory"] = unescapeDesktopValue(*path);
    }
    return definition;
}

std::optional<std::string> autostartTitle(const DesktopEntryGroup& entry) {
    const std::string* name = entry.value("Name");
    if (name == nullptr) {
        return std::nullopt;
    }
    std::string title = unescapeDesktopValue(*name);
    // An empty name gives the same result as a missing one, so callers have one case to handle.
    return title.empty() ? std::nullopt : std::optional(std::move(title));
}

} // namespace kestrune::ServiceDefinition
