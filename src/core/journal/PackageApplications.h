#pragma once

#include "core/capture/MetadataReport.h"
#include "core/journal/Change.h"
#include "core/journal/EventCategory.h"
#include "core/journal/Snapshot.h"

#include <optional>
#include <string_view>

namespace kestrune {

// Where the application inventory finds the desktop entries of dpkg's packages and of snaps.
inline constexpr std::string_view dpkgDesktopEntries = "/usr/share/applications";
inline constexpr std::string_view snapDesktopEntries = "/var/lib/snapd/desktop/applications";

// Whether the package of an extra-source entry ships an application, as one snapshot tells: a
// Flatpak app does and a runtime does not; a dpkg package does when one of the snapshot's desktop
// entries is in its file list (Application::package), a snap when one of the snapshot's entries
// is its own ("<snap>_<app>.desktop"). That a dpkg package or a snap does not is known only when
// the inventory searched their entries' folder whole, left none of its entries out, and (dpkg)
// named the owners of its entries. Nothing when the snapshot cannot tell: Homebrew, and
// snapshots of builds that did not keep the owners.
std::optional<bool> shipsApplication(const ObservedMetadata& package, const Snapshot& snapshot);

// The category of a package's event: Applications when the package ships an application in the
// snapshot after the change or the one before, or when neither can tell; System Activity when one
// knows it does not (a library).
EventCategory packageEventCategory(const Change::MetadataChanged& change, const Snapshot& from,
                                   const Snapshot& to);

} // namespace kestrune
