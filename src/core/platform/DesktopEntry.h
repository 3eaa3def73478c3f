#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kestrune {

// The keys of a desktop file's [Desktop Entry] group that decide whether an autostart entry is
// ours and active. Other groups, comments and lines without "=" are skipped; the last key wins.
struct DesktopEntryKeys {
    std::optional<std::string> exec;
    bool hidden = false;
};

DesktopEntryKeys readDesktopEntry(std::string_view contents);

} // namespace kestrune
