#pragma once

#include "app/platform/SerialExecutor.h"
#include "core/activity/EnvironmentHistory.h"

#include <QFuture>

#include <optional>
#include <stop_token>

namespace kestrune {

class Volumes;

// Lists the visible volumes with their details on a thread of its own, one read at a time, so
// that a slow or hung volume never holds the main thread. `volumes` must outlive the reader;
// destroying the reader waits for the read under way.
class VolumeObservationReader {
public:
    explicit VolumeObservationReader(const Volumes& volumes);

    // The visible volumes keyed by mount path, each named after its volume (else the mount
    // point's folder) with its details when they could be read. None when the mounts cannot be
    // listed or `stop` is requested before the read ends.
    QFuture<std::optional<EnvironmentHistory::Inventory>> read(std::stop_token stop);

    // Ends once every read started before it has ended.
    QFuture<void> drained();

private:
    const Volumes& volumes_;
    SerialExecutor executor_;
};

} // namespace kestrune
