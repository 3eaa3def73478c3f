#pragma once

#include "core/activity/VolumeContext.h"
#include "core/capture/ApplicationsCollector.h"
#include "core/capture/BackgroundCollector.h"
#include "core/capture/ComponentStorageScanner.h"
#include "core/capture/FolderWalks.h"
#include "core/capture/ObservationOptions.h"
#include "core/journal/Snapshot.h"
#include "core/platform/Clock.h"
#include "core/platform/FileTree.h"
#include "core/platform/Files.h"

#include <functional>
#include <memory>
#include <stop_token>
#include <string_view>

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
    // Where desktop applications' package versions and menu language come from.
    ApplicationsCollector::Sources applications;
    // Where the units that packages install are found.
    BackgroundCollector::Sources background;
    // Where the storage roots are measured: each on a walk of its own, waited for a little longer
    // than its budget, so that a folder that never answers costs only its own measurement (and is
    // not walked again while its walk is in flight). Absent: on the capture's own thread, for as
    // long as a measurement takes.
    FolderWalks* walks = nullptr;
    // Held by every walk, which may outlive the capture: what they measure with (the scanner),
    // where it is not there for the whole process.
    std::shared_ptr<const void> walkedWith;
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

// The storage stages share this many seconds of continuous time, counted from the end of the
// inventory; one root gets at most perRootSeconds of them.
inline constexpr double storageBudgetSeconds = 90;
inline constexpr double perRootSeconds = 30;
// Application bundles measured less than this many seconds ago, and unchanged since, are kept.
inline constexpr double bundleRefreshSeconds = 86'400;
// Without a scanner, a root is walked in batches of 1,024 steps (or 25 ms) with a 1 ms pause
// between them, up to this many entries.
inline constexpr std::int64_t progressiveWalkEntryLimit = 1'000'000;
inline constexpr std::int64_t progressiveWalkBatch = 1'024;
inline constexpr double progressiveWalkPause = 0.001;
// With walks of their own, a root is waited for this many seconds beyond its budget (the
// listing's own limits, the cache's saves) before it is named as not answering.
inline constexpr double walkGraceSeconds = 5;

// Receives each progress text; the capture waits for it to return. Called on the capture's thread.
using Progress = std::function<void(std::string_view text)>;

// The capture behind every observation: the inventory, then the storage roots, shortest path
// first, within the storage budget, then (with a scanner) the application bundles of the roots
// that are application folders. Every stage leaves a timing; what cannot be measured becomes a
// coverage issue (a root whose walk does not return in time, or is still in flight from an earlier
// capture, as "not answering since 14:02"). A stop skips the storage roots not yet started but
// still runs the bundle stage, and a snapshot is always returned. With a scanner, its capture
// window is opened before the inventory and closed before the snapshot's last fields are set, on
// every path.
Snapshot captureProgressively(const ObservationOptions& options, ComponentStorageScanner* scanner,
                              const Progress& progress, std::stop_token stop = {},
                              const Machine& machine = {});

} // namespace kestrune::SystemObserver
