#include "core/journal/ObservationCoverage.h"

#include "core/platform/JsonWriter.h"
#include "core/platform/Text.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace kestrune {

namespace ObservationGapRule {

std::optional<double> threshold(std::optional<double> interval) {
    if (!interval || !std::isfinite(*interval) || *interval <= 0) {
        return std::nullopt;
    }
    return std::max(2 * *interval, *interval + 900);
}

} // namespace ObservationGapRule

std::optional<Event> ObservationGap::completedEvent(const Snapshot& from, const Snapshot& to) {
    const auto fromThreshold = ObservationGapRule::threshold(from.expectedCaptureInterval);
    const auto toThreshold = ObservationGapRule::threshold(to.expectedCaptureInterval);
    if (!fromThreshold || !toThreshold) {
        return std::nullopt;
    }
    // The threshold grows with the interval, so the longer schedule's threshold is the larger one.
    const double threshold = std::max(*fromThreshold, *toThreshold);
    if (!(to.timestamp.secondsSince(from.timestamp) > threshold)) {
        return std::nullopt;
    }
    Event event;
    event.id = "coverage-" + from.id.text() + "-" + to.id.text();
    event.timestamp = to.timestamp;
    event.intervalStart = from.timestamp;
    event.title = "Captures Resumed";
    event.subtitle = "An extended interval without saved captures";
    event.category = EventCategory::system;
    event.importance = Importance::prominent;
    event.symbol = "clock.badge.checkmark";
    event.observationGap = ObservationGap{from.timestamp, to.timestamp, false};
    return event;
}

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
        if (next.secondsSince(snapshot.timestamp) > threshold && next > after) {
            report.gaps.push_back({std::max(after, snapshot.timestamp), next, isLast});
        }
    }
    return report;
}

} // namespace kestrune
