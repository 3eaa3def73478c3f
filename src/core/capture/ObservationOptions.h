#pragma once

#include "core/journal/BackgroundItem.h"

#include <optional>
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

    // Absent lists take the defaults, naming the home folder as it is at the call: applications
    // in "/Applications" and ~/Applications; launch agents in ~/Library/LaunchAgents and
    // "/Library/LaunchAgents", launch daemons in "/Library/LaunchDaemons". A list that is given,
    // even an empty one, is kept unchanged.
    static ObservationOptions make(std::optional<std::vector<std::string>> applicationRoots,
                                   std::optional<std::vector<BackgroundRoot>> backgroundRoots,
                                   std::vector<std::string> storageRoots);

    friend bool operator==(const ObservationOptions&, const ObservationOptions&) = default;
};

} // namespace kestrune
