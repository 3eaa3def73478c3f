#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrune {

// The assignments of a systemd unit file, in file order. Lines starting with "#" or ";" are
// comments; a line ending in "\" continues on the next one (comment lines inside a continuation
// are skipped); lines without "=" and assignments before any section are left out. At most
// maxAssignments are kept, so any input costs bounded memory beyond its own size.
struct UnitFile {
    struct Assignment {
        std::string section;
        std::string key;
        std::string value;

        friend bool operator==(const Assignment&, const Assignment&) = default;
    };
    std::vector<Assignment> assignments;

    static constexpr std::size_t maxAssignments = 4096;

    static UnitFile read(std::string_view contents);

    // The last value of key in section; an empty assignment counts (it resets the setting).
    const std::string* last(std::string_view section, std::string_view key) const;
    // The values of a list setting such as ExecStart: an empty assignment clears what came before.
    std::vector<std::string> list(std::string_view section, std::string_view key) const;
};

// The unit types read as background items: "*.service", "*.timer", "*.socket", "*.path".
bool isUnitName(std::string_view name);

// The words of an ExecStart value for display: the prefixes ("@", "-", ":", "+", "!") dropped,
// single and double quotes and backslash escapes resolved. Nothing is ever run.
std::vector<std::string> splitUnitCommand(std::string_view command);

// A systemd time span such as "30", "5min 20s", "1h" or "500ms" in seconds; nullopt when the text
// is not one.
std::optional<double> parseUnitTimeSpan(std::string_view text);

} // namespace kestrune
