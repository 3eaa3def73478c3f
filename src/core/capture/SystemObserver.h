#pragma once

#include "core/activity/VolumeContext.h"
#include "core/capture/ObservationOptions.h"
#include "core/journal/Snapshot.h"
#include "core/platform/Clock.h"
#include "core/platform/FileTree.h"
#include "core/platform/Files.h"

#include <stop_token>

// The captures: what one observation of the computer records. They run on the caller's thread,
// block it until they end and never throw: whatever they cannot read becomes coverage issues.
namespace kestrune::SystemObserver {

// What the captures read the machine through; tests replace each part.
struct Machine {
    Clock* clock = &systemClock();
    FileSystem* files = &FileSystem::real();
    FileTreeSystem* tree = &FileTreeSystem::real();
    // Where the volume of the home folder is looked up.
    VolumeContext::Sources volumes;
};

// Each storage root measured here walks at most this many entries and seconds, without pauses.
inline constexpr std::int64_t inventoryWalkEntryLimit = 100'000;
inline constexpr double inventoryWalkSeconds = 3.0;

// The inventory: applications, then background items (associated with those applications), the
// storage roots one at a time in the given order, and the free space, UUID and description of the
// home folder's volume. The snapshot has a new identifier and the time of its assembly; the
// coverage always has notes and excluded paths, possibly empty; the other optional fields are
// absent. A failed root adds "Storage · <last path component>: <failure> No size comparison was
// made.".
Snapshot capture(const ObservationOptions& options, std::stop_token stop = {},
                 const Machine& machine = {});

} // namespace kestrune::SystemObserver
