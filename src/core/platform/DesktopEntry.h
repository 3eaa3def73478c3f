#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrune {

// The keys of a desktop file's [Desktop Entry] group that decide whether an autostart entry is
// ours and active, and whether an application's entry is a regular application and its name.
// Other groups, comments and lines without "=" are skipped; the last key wins.
struct DesktopEntryKeys {
    std::optional<std::string> exec;
    bool hidden = false;
    std::optional<std::string> type;
    // The untranslated Name.
    std::optional<std::string> name;
    bool noDisplay = false;
    // The items of Categories.
    std::vector<std::string> categories;
};

DesktopEntryKeys readDesktopEntry(std::string_view contents);

// Every key of a desktop file's [Desktop Entry] group, localised keys ("Name[de]") as written,
// values as written (escapes kept). Same reading rules as readDesktopEntry.
struct DesktopEntryGroup {
    bool found = false;
    std::map<std::string, std::string, std::less<>> values;

    const std::string* value(std::string_view key) const;
    bool isTrue(std::string_view key) const;
    // The value of key for a locale such as "de_DE.UTF-8@euro": key[ll_CC@MODIFIER],
    // key[ll_CC], key[ll@MODIFIER], key[ll], then key; escapes resolved.
    std::optional<std::string> localized(std::string_view key, std::string_view locale) const;
};

DesktopEntryGroup readDesktopEntryGroup(std::string_view contents);

// A string value with its escapes (\s \n \t \r \\) resolved.
std::string unescapeDesktopValue(std::string_view value);

// The arguments of an Exec value for display: quoting and escapes resolved, field codes ("%f",
// "%U"…) removed, "%%" kept as "%". Nothing is ever run.
std::vector<std::string> splitDesktopExec(std::string_view exec);

} // namespace kestrune
