/*
 * Builds one snapshot of the machine: applications, background items, folder sizes, free space and
 * volume identity. The collectors run one after the other, as the background collector takes the
 * applications found first. What could not be read does not end the capture here; it is gathered
 * as issues and notes in the coverage, which goes into the snapshot with the results.
 */
#include "core/capture/ApplicationsCollector.h"
#include "core/capture/BackgroundCollector.h"
#include "core/capture/CaptureTexts.h"
#include "core/capture/StorageCollector.h"
#include "core/capture/SystemObserver.h"
#include "core/platform/Checked.h"
#include "core/platform/Paths.h"

#include <sys/statvfs.h>

namespace kestrune::SystemObserver {

namespace {

// Available bytes of the volume that holds `path`: what an unprivileged user may still write.
std::optional<std::int64_t> availableBytes(const std::string& path) {
    struct statvfs info {};
    if (path.empty() || ::statvfs(path.c_str(), &info) != 0) {
        return std::nullopt;
    }
    const auto max = static_cast<std::uint64_t>(Checked::maximum);
    const auto blocks = static_cast<std::uint64_t>(info.f_bavail);
    const auto size = static_cast<std::uint64_t>(info.f_frsize);
    // Dividing first finds an overflow before the product is made, and the size test keeps the
    // division from being by zero. A normal volume passes: 1,000 blocks of 4,096 bytes give
    // 4,096,000.
    if (size != 0 && blocks > max / size) {
        return Checked::maximum;
    }
    return static_cast<std::int64_t>(blocks * size);
}

template <class T> void append(std::vector<T>& to, const std::vector<T>& from) {
    to.insert(to.end(), from.begin(), from.end());
}

} // namespace

Snapshot capture(const ObservationOptions& options, std::stop_token stop, const Machine& machine) {
    const ApplicationsCollector::Result applications = ApplicationsCollector::collect(
        options.applicationRoots, stop, *machine.clock, *machine.files, machine.applications);
    // Needs the finished application items, so it cannot move above the call before it.
    const BackgroundCollector::Result background = BackgroundCollector::collect(
        options.backgroundRoots, applications.items, *machine.files, machine.background);

    Coverage coverage;
    coverage.applicationRoots = applications.roots;
    coverage.backgroundRoots = background.roots;
    coverage.issues = applications.issues;
    append(coverage.issues, background.issues);

    std::vector<FolderSize> folders;
    for (const std::string& root : options.storageRoots) {
        // Each root is measured with its own call and the same time and entry limits, so a slow or
        // failed root does not use up the share of the next.
        StorageMeasurementResult result =
            StorageCollector::measureResult(root, inventoryWalkSeconds, inventoryWalkEntryLimit,
                                            stop, *machine.clock, *machine.tree);
        // A measured root goes into the snapshot's folders. A failed one leaves no entry there, so
        // it is not mistaken for an empty folder; the coverage names it by its last path component
        // along with the failure.
        if (auto* size = std::get_if<FolderSize>(&result)) {
            folders.push_back(std::move(*size));
        } else {
            coverage.issues.push_back(
                fillIn(CaptureTexts::storageNotCompared,
                       {{"folder", Paths::lastComponent(root)},
                        {"failure", toRaw(std::get<StorageMeasurementFailure>(result))}}));
        }
    }

    // Free space and volume are those of the home folder, whichever storage roots were asked for.
    const std::string home = Paths::home();
    const std::optional<std::int64_t> freeBytes = availableBytes(home);
    // Both come from the same reading of the volume: without it, neither is known.
    const std::optional<std::string> volumeID =
        freeBytes ? volumeUuid(home, machine.volumes) : std::nullopt;

    std::vector<std::string> notes = applications.notes;
    append(notes, background.notes);
    coverage.notes = std::move(notes);
    // A set, so a path that both collectors excluded is listed once.
    std::set<std::string> excluded = applications.excludedPaths;
    excluded.insert(background.excludedPaths.begin(), background.excludedPaths.end());
    coverage.excludedPaths = std::move(excluded);

    Snapshot snapshot =
        Snapshot::make(Uuid::random(), machine.clock->now(), sharedEach(applications.items),
                       sharedEach(std::move(background.items)), std::move(folders), freeBytes,
                       volumeID, std::move(coverage));
    // Set after make(), which does not take it, and read from the same home path as the free
    // space.
    snapshot.volumeContext = VolumeContext::read(home, machine.volumes);
    return snapshot;
}

} // namespace kestrune::SystemObserver
