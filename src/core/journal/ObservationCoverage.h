#pragma once

#include "core/journal/Event.h"
#include "core/journal/ObservationGap.h"
#include "core/journal/Snapshot.h"
#include "core/platform/Date.h"

#include <optional>
#include <string>
#include <vector>

namespace kestrune {

// One access problem that one capture reported. Not persisted.
struct ObservationAccessIssue {
    // The capture's time.
    Date timestamp;
    // One entry of the capture's coverage issues.
    std::string message;

    // The timestamp as seconds since 1970 in shortest decimal form, "-", the message.
    std::string id() const;

    friend bool operator==(const ObservationAccessIssue&, const ObservationAccessIssue&) = default;
};

// What the captures of one time window could not see: the stretches without saved captures and
// the access problems they reported. Built for the observation-coverage sheet; not persisted.
struct ObservationCoverageReport {
    // In time order; the last one may still be running at the end of the window.
    std::vector<ObservationGap> gaps;
    // In time order; the messages of one capture in ascending text order.
    std::vector<ObservationAccessIssue> accessIssues;

    // The report for the window after `after` through `through`. Snapshots may come in any order;
    // those after `through` are ignored, and those before `after` only open gaps that reach into
    // the window. A gap is clipped to start at `after`, and the last capture's silence up to
    // `through` is reported as an ongoing gap when it is long enough.
    static ObservationCoverageReport build(const std::vector<Snapshot>& snapshots, Date after,
                                           Date through);

    friend bool operator==(const ObservationCoverageReport&,
                           const ObservationCoverageReport&) = default;
};

} // namespace kestrune
