/*
 * Tells whether a package ships an application and picks the category of a package's event from
 * that. The answer has three states: yes, no, and nothing when the snapshot lacks the evidence.
 * For dpkg and snap a missing match becomes a no only if the folder of their desktop entries was
 * searched whole; Flatpak is decided from the path alone.
 */
#include "core/journal/PackageApplications.h"

#include "core/platform/Paths.h"

#include <algorithm>

namespace kestrune {

namespace {

using Manager = ObservedMetadata::PackageManager;

// Whether the inventory saw every desktop entry of `folder`: a root at or above it was searched
// whole and none of its entries was left out.
bool searchedWhole(const Snapshot& snapshot, std::string_view folder) {
    const Coverage& coverage = snapshot.coverage;
    const bool searched =
        std::any_of(coverage.applicationRoots.begin(), coverage.applicationRoots.end(),
                    [&](const std::string& root) { return Paths::isInside(folder, root); });
    // An absent exclusion list counts as nothing left out.
    if (!searched || !coverage.excludedPaths) {
        return searched;
    }
    return std::none_of(coverage.excludedPaths->begin(), coverage.excludedPaths->end(),
                        [&](const std::string& path) { return Paths::isInside(path, folder); });
}

std::optional<bool> dpkgShipsApplication(std::string_view name, const Snapshot& snapshot) {
    // A foreign architecture's ":<arch>" aside: dpkg names a file list's owner without it.
    name = name.substr(0, name.find(':'));
    // Without a single recorded owner a missing match says nothing about the package, so the
    // answer must stay open.
    bool ownersKept = false;
    for (const Application& application : snapshot.applications) {
        if (application.package) {
            if (*application.package == name) {
                return true;
            }
            ownersKept = true;
        }
    }
    if (ownersKept && searchedWhole(snapshot, dpkgDesktopEntries)) {
        return false;
    }
    return std::nullopt;
}

std::optional<bool> snapShipsApplication(std::string_view name, const Snapshot& snapshot) {
    for (const Application& application : snapshot.applications) {
        const std::string_view id = application.bundleID;
        // The prefix test must come before substr(), which throws when `name` is longer than the
        // id. The underscore keeps a snap "foo" from claiming "foobar_x", while "foo_bar" matches.
        if (Paths::isInside(application.path, snapDesktopEntries) && id.starts_with(name) &&
            id.substr(name.size()).starts_with('_')) {
            return true;
        }
    }
    if (searchedWhole(snapshot, snapDesktopEntries)) {
        return false;
    }
    return std::nullopt;
}

// A deployment's path ends "…/app|runtime/<id>/<arch>/<branch>".
bool isFlatpakApp(std::string_view path) {
    // Three steps up from "…/app/org.a.B/x86_64/stable" lead to "…/app".
    return Paths::lastComponent(Paths::parent(Paths::parent(Paths::parent(path)))) == "app";
}

} // namespace

std::optional<bool> shipsApplication(const ObservedMetadata& package, const Snapshot& snapshot) {
    if (package.kind != ObservedMetadata::Kind::package) {
        return std::nullopt;
    }
    switch (package.manager) {
    case Manager::dpkg:
        return dpkgShipsApplication(package.name, snapshot);
    case Manager::snap:
        return snapShipsApplication(package.name, snapshot);
    case Manager::flatpak:
        return isFlatpakApp(package.path);
    case Manager::homebrew:
        break;
    }
    return std::nullopt;
}

EventCategory packageEventCategory(const Change::MetadataChanged& change, const Snapshot& from,
                                   const Snapshot& to) {
    std::optional<bool> known;
    const auto look = [&](const std::optional<ObservedMetadata>& entry, const Snapshot& snapshot) {
        // A yes is final, but a no from the first look can still be overturned by the second, and
        // an open answer never replaces a known one.
        if (!entry || known == true) {
            return;
        }
        if (const std::optional<bool> ships = shipsApplication(*entry, snapshot)) {
            known = ships;
        }
    };
    look(change.after, to);
    look(change.before, from);
    // A no after the change with a yes before it gives applications; a no with an open answer
    // gives system.
    return known.value_or(true) ? EventCategory::applications : EventCategory::system;
}

} // namespace kestrune
