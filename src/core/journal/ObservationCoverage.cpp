/*
 * Builds the coverage report of a time window: captures up to its end are put in time order, then
 * one pass collects access issues and gaps together. That order keeps both lists sorted. With no
 * capture kept the report is empty, without an ongoing gap.
 */
#include "core/journal/ObservationCoverage.h"

#include "core/platform/JsonWriter.h"
#include "core/platform/Text.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace kestrune {

std::string ObservationAccessIssue::id() const {
    return shortestDecimal(timestamp.unixSeconds()) + "-" + message;
}

ObservationCoverageReport ObservationCoverageReport::build(const std::vector<Snapshot>& snapshots,
                                                           Date after, Date through) {
    std::vector<const Snapshot*> kept;
    for (const Snapshot& snapshot : snapshots) {
        if (snapshot.timestamp <= through) {
            kept.push_back(&snapshot);
        }
    }
    std::stable_sort(kept.begin(), kept.end(), [](const Snapshot* a, const Snapshot* b) {
        return a->timestamp < b->timestamp;
    });

    ObservationCoverageReport report;
    for (std::size_t i = 0; i < kept.size(); ++i) {
        const Snapshot& snapshot = *kept[i];
        const bool isLast = i + 1 == kept.size();

        if (snapshot.timestamp >= after) {
            // A message repeated within one capture is reported once.
            const std::set<std::string> distinct(snapshot.coverage.issues.begin(),
                                                 snapshot.coverage.issues.end());
            std::vector<std::string> messages(distinct.begin(), distinct.end());
            std::stable_sort(messages.begin(), messages.end(), [](const auto& a, const auto& b) {
                return Text::codePointLess(a, b);
            });
            for (std::string& message : messages) {
                report.accessIssues.push_back({snapshot.timestamp, std::move(message)});
            }
        }

        const Date next = isLast ? through : kept[i + 1]->timestamp;
        const double threshold = ObservationGapRule::threshold(snapshot.expectedCaptureInterval)
                                     .value_or(ObservationGapRule::fallbackThreshold);
        // The silence is measured before clipping: with `after` at 1000, a capture at 0 on a
        // 600-second interval (threshold 1500) and the next at 1600 give a gap from 1000 to 1600,
        // although that spans only 600 seconds.
        if (next.secondsSince(snapshot.timestamp) > threshold && next > after) {
            report.gaps.push_back({std::max(after, snapshot.timestamp), next, isLast});
        }
    }
    return report;
}

} // namespace kestrune
