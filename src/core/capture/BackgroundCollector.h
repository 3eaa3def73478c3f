#pragma once

#include "core/journal/Application.h"
#include "core/journal/BackgroundItem.h"
#include "core/platform/Files.h"
#include "core/platform/Translate.h"

#include <set>
#include <string>
#include <utility>
#include <vector>

// The inventory of background definitions (launch agents and daemons: launchd property lists,
// systemd units, autostart entries) for one capture.
namespace kestrune::BackgroundCollector {

// A folder of definitions and the kind given to every item found directly in it.
using Root = std::pair<std::string, BackgroundItem::Kind>;

// An item's relationship to an application, stored in English and shown through shownCaptureText.
inline constexpr const char* executableAssociation =
    translatable("Executable inside application bundle");
inline constexpr const char* identifierAssociation =
    translatable("Possible association based on bundle identifier");

// Where systemd keeps the units packages install, in the order it looks for them; tests give
// fixture trees. A drop-in folder ("<unit>.d") in a monitored folder for a unit that no monitored
// folder lists is read with the unit found here: system folders for daemon roots, user folders
// for agent roots.
struct Sources {
    std::vector<std::string> systemUnitFolders{"/usr/local/lib/systemd/system",
                                               "/usr/lib/systemd/system", "/lib/systemd/system"};
    std::vector<std::string> userUnitFolders{"/usr/local/lib/systemd/user", "/usr/lib/systemd/user",
                                             "/lib/systemd/user"};

    friend bool operator==(const Sources&, const Sources&) = default;
};

struct Result {
    // One item per accepted definition, in root order and listing order; not sorted.
    std::vector<BackgroundItem> items;
    // The resolved path of every root read completely, missing roots included.
    std::set<std::string> roots;
    // One text per root that could not be listed, then one for all unusable definition files.
    std::vector<std::string> issues;
    // The standardised path of every definition file left out.
    std::set<std::string> excludedPaths;
    // At most two texts: empty property lists, then symbolic links.
    std::vector<std::string> notes;

    friend bool operator==(const Result&, const Result&) = default;
};

// Reads the "*.plist" files lying directly in each root (absolute paths, in the given order),
// never following symbolic links, each through the bounded reader. Systemd units ("*.service",
// "*.timer", "*.socket", "*.path", links to them read through, a link to /dev/null masked) in a
// root or linked from its "*.wants/" folders, and XDG autostart "*.desktop" entries, become the
// same definitions a property list gives; a unit's drop-ins ("<unit>.d/*.conf") in its root are
// read after it. An alias link (a link under another unit's name) is left out when any monitored
// folder of its kind lists its unit; otherwise it stands for the unit: listed once, at the link's
// path, under the unit's name and read from the unit. A drop-in folder whose unit no monitored
// folder lists is listed at its own path with the unit of `sources`' folders it overrides. Each
// valid definition becomes an item with its fingerprints and safe settings and, where it can be
// decided, the application of apps that it belongs to. An autostart entry's identifier is its
// desktop file ID; its Name is its title (BackgroundItem::titleSetting). Never throws: every
// problem becomes an issue, a note or an excluded path. Only reads the file system; safe to run on
// any thread.
Result collect(const std::vector<Root>& roots, const std::vector<Application>& apps,
               FileSystem& fs = FileSystem::real(), const Sources& sources = {});

} // namespace kestrune::BackgroundCollector
