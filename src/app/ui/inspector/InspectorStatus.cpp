/*
 * Judges from one snapshot whether an application or a background item was still there. Coverage
 * is checked before the lists, because an item missing from a place nobody looked at proves
 * nothing: absence is reported only for a path strictly inside an observed root and not excluded.
 * The functions keep no state between calls.
 */
#include "app/ui/inspector/InspectorStatus.h"

#include "core/journal/Event.h"
#include "core/journal/Snapshot.h"

#include <algorithm>
#include <string_view>

namespace kestrune::InspectorStatus {

namespace {

// `path` lies inside `folder` (not equal to it).
bool inside(std::string_view path, std::string_view folder) {
    // The slash test keeps siblings out: "/Apps2/X" starts with "/Apps" but has '2' at index 5.
    // `folder` must come without a trailing slash, or its own entries would fail the test. The
    // size test comes first, so the index is in range.
    return path.size() > folder.size() && path.starts_with(folder) && path[folder.size()] == '/';
}

bool insideAny(const std::string& path, const std::set<std::string>& folders) {
    return std::ranges::any_of(folders,
                               [&](const std::string& folder) { return inside(path, folder); });
}

} // namespace

std::string appStatus(const Application& application, const Snapshot* latest) {
    if (!latest) {
        return translate(unknown);
    }
    const Coverage& coverage = latest->coverage;
    // Without a recorded list, nothing counts as excluded.
    if (coverage.excludedPaths) {
        for (const std::string& excluded : *coverage.excludedPaths) {
            if (application.path == excluded || inside(application.path, excluded)) {
                return translate(unknown);
            }
        }
    }
    if (!insideAny(application.path, coverage.applicationRoots)) {
        return translate(unknown);
    }
    // Both must match: a different bundle at the same path leaves this application absent.
    const bool present = std::ranges::any_of(latest->applications, [&](const Application& other) {
        return other.path == application.path && other.bundleID == application.bundleID;
    });
    return present ? translate("Present at last observation")
                   : translate("Absent at last observation");
}

std::string backgroundStatus(const BackgroundItem& item, const Snapshot* latest) {
    if (!latest) {
        return translate(unknown);
    }
    const Coverage& coverage = latest->coverage;
    if (coverage.excludedPaths && coverage.excludedPaths->contains(item.path)) {
        return translate(unknown);
    }
    if (!insideAny(item.path, coverage.backgroundRoots)) {
        return translate(unknown);
    }
    const bool present =
        std::ranges::any_of(latest->backgroundItems, [&](const BackgroundItem& other) {
            return other.path == item.path && other.identifier == item.identifier;
        });
    return present ? translate("Definition present at last observation")
                   : translate("Definition absent at last observation");
}

bool offersLoginItems(const Event& event) {
    return event.category == EventCategory::background || event.changes.size() >= 2;
}

} // namespace kestrune::InspectorStatus
