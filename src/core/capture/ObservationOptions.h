#pragma once

#include "core/journal/BackgroundItem.h"

#include <string>
#include <utility>
#include <vector>

namespace kestrune {

// The folders one capture looks at. Not persisted.
struct ObservationOptions {
    using BackgroundRoot = std::pair<std::string, BackgroundItem::Kind>;

    // Folders searched for application bundles.
    std::vector<std::string> applicationRoots;
    // Folders of launchd definitions, each with the kind given to every item found there.
    std::vector<BackgroundRoot> backgroundRoots;
    // Folders whose sizes are measured.
    std::vector<std::string> storageRoots;

    friend bool operator==(const ObservationOptions&, const ObservationOptions&) = default;
};

} // namespace kestrune
