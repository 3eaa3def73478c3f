#pragma once

#include "core/platform/DesktopEntry.h"
#include "core/platform/PropertyList.h"
#include "core/platform/UnitFile.h"

#include <optional>
#include <string>

// How a systemd unit or an XDG autostart entry becomes the same definition dictionary that a
// launchd property list gives, so fingerprints, safe settings and change descriptions work on it
// unchanged. Pure functions.
namespace kestrune::ServiceDefinition {

// name: the unit's file name ("ssh.service"); wanted: linked from a "*.wants/" or "*.requires/"
// folder; masked: linked to /dev/null (its contents are then empty).
PlistValue::Dictionary fromUnit(const std::string& name, const UnitFile& unit, bool wanted,
                                bool masked);

// fileID: the entry's desktop file ID, its label: the entry's identity, whatever its Name says.
PlistValue::Dictionary fromAutostartEntry(const std::string& fileID,
                                          const DesktopEntryGroup& entry);

// The entry's Name as the desktop shows it (unescaped); nothing when it has none or an empty one.
std::optional<std::string> autostartTitle(const DesktopEntryGroup& entry);

} // namespace kestrune::ServiceDefinition
