#pragma once

#include "core/journal/Event.h"
#include "core/journal/Snapshot.h"

#include <vector>

namespace kestrune {

// Turns the differences between two snapshots into timeline events.
struct EventBuilder {
    // Launch items added inside an application bundle join that application's event only when
    // the captures lie at most this many seconds apart.
    static constexpr double mergeWindow = 3600;
    // The association the background-item collection gives an item whose executable lies inside
    // an application bundle.
    static constexpr const char* insideBundleAssociation = "Executable inside application bundle";

    // One event per change of DiffEngine::compare(from, to), in the order of the changes, each
    // with its title and subtitle in English (changeTitle, changeSubtitle). Identifiers are
    // "<from id>-<to id>-<index of the change>"; a change that yields no event still uses its
    // index. Pure; never fails; may run on any thread on snapshots nobody changes meanwhile.
    static std::vector<Event> build(const Snapshot& from, const Snapshot& to);
};

} // namespace kestrune
