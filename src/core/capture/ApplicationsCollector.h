#pragma once

#include "core/capture/DpkgDatabase.h"
#include "core/journal/Application.h"
#include "core/platform/Clock.h"
#include "core/platform/Files.h"

#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <vector>

// The inventory of the application bundles under the application roots of one capture.
namespace kestrune::ApplicationsCollector {

// Wall-clock time each root may take before its search counts as incomplete.
inline constexpr double secondsPerRoot = 8.0;
// Folders are searched down to this many levels below a root.
inline constexpr int maxDepth = 4;

// Where installed package versions and the menu language come from; tests give fixture trees.
struct Sources {
    std::string dpkgFolder = dpkgDatabaseFolder;
    std::string snapFolder = "/snap";
    // Such as "de_DE.UTF-8"; when absent, LC_ALL, LC_MESSAGES, then LANG of the environment.
    std::optional<std::string> locale;

    friend bool operator==(const Sources&, const Sources&) = default;
};

struct Result {
    // Every bundle read, sorted by path in ascending text order; not de-duplicated.
    std::vector<Application> items;
    // The resolved, standardised paths of the roots searched completely (a missing root counts).
    std::set<std::string> roots;
    // One text per incomplete root, then the count of unreadable locations.
    std::vector<std::string> issues;
    // Entries left unjudged: unreadable entries and bundles, symbolic links, too-deep folders.
    std::set<std::string> excludedPaths;
    // The count of folders beyond the depth limit, then of skipped symbolic links.
    std::vector<std::string> notes;

    friend bool operator==(const Result&, const Result&) = default;
};

// Searches each root (absolute paths, in the given order) for ".app" bundles without entering
// them and without following symbolic links to folders, and reads each bundle's Info.plist
// through the bounded reader. A "*.desktop" file, or a link to one, of Type=Application that is
// neither hidden nor kept out of menus is an application too: its desktop file ID, menu name, and
// the version of the dpkg package, Flatpak or Snap that installed it. Never throws: every problem
// becomes an issue, a note or an excluded path. Runs on the caller's thread; stop and the clock's
// wall time end a root's search early.
Result collect(const std::vector<std::string>& roots, std::stop_token stop = {},
               const Clock& clock = systemClock(), FileSystem& fs = FileSystem::real(),
               const Sources& sources = {});

} // namespace kestrune::ApplicationsCollector
