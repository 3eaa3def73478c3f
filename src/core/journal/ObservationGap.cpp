/*
 * Decides when the silence between two captures is too long for their schedules and turns it into
 * an event that carries the gap itself. Gaps also get an id and a JSON form here.
 */
#include "core/journal/ObservationGap.h"

#include "core/journal/Event.h"
#include "core/journal/Snapshot.h"

#include <algorithm>
#include <cmath>

namespace kestrune {

namespace ObservationGapRule {

std::optional<double> threshold(std::optional<double> interval) {
    if (!interval || !std::isfinite(*interval) || *interval <= 0) {
        return std::nullopt;
    }
    // The two terms meet at 900 seconds: below it the added 15 minutes decide (600 gives 1500, not
    // 1200), above it the doubling does (3600 gives 7200, not 4500).
    return std::max(2 * *interval, *interval + 900);
}

} // namespace ObservationGapRule

std::optional<Event> ObservationGap::completedEvent(const Snapshot& from, const Snapshot& to) {
    const auto fromThreshold = ObservationGapRule::threshold(from.expectedCaptureInterval);
    const auto toThreshold = ObservationGapRule::threshold(to.expectedCaptureInterval);
    // One snapshot without a usable interval is enough for no event; the fallback threshold is not
    // applied here.
    if (!fromThreshold || !toThreshold) {
        return std::nullopt;
    }
    // The threshold grows with the interval, so the longer schedule's threshold is the larger one.
    const double threshold = std::max(*fromThreshold, *toThreshold);
    // Intervals of 600 and 3600 seconds give max(1500, 7200), so captures exactly 7200 seconds
    // apart still give no event.
    if (!(to.timestamp.secondsSince(from.timestamp) > threshold)) {
        return std::nullopt;
    }
    Event event;
    event.id = "coverage-" + from.id.text() + "-" + to.id.text();
    event.timestamp = to.timestamp;
    event.intervalStart = from.timestamp;
    event.title = eventTitle(EventWording::english());
    event.subtitle = eventSubtitle(EventWording::english());
    event.category = EventCategory::system;
    event.importance = Importance::prominent;
    event.symbol = "clock.badge.checkmark";
    event.observationGap = ObservationGap{from.timestamp, to.timestamp, false};
    return event;
}

std::string ObservationGap::eventTitle(EventWording wording) {
    return wording.translate("Captures Resumed");
}

std::string ObservationGap::eventSubtitle(EventWording wording) {
    return wording.translate("An extended interval without saved captures");
}

std::string ObservationGap::id() const {
    return shortestDecimal(start.unixSeconds()) + "-" + shortestDecimal(end.unixSeconds());
}

ObservationGap ObservationGap::decode(JsonValue& value) {
    ObservationGap gap;
    // These names must match the ones encode() writes, or stored gaps no longer read back.
    value.readObject(field("start", gap.start), field("end", gap.end),
                     field("isOngoing", gap.isOngoing));
    return gap;
}

void ObservationGap::encode(JsonWriter& writer) const {
    writer.beginObject();
    writer.field("start", start);
    writer.field("end", end);
    writer.field("isOngoing", isOngoing);
    writer.endObject();
}

} // namespace kestrune
