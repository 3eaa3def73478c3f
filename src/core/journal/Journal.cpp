#include "core/journal/Journal.h"

#include "core/journal/EventBuilder.h"
#include "core/journal/ObservationCoverage.h"
#include "core/journal/RepeatedRecords.h"

#include <algorithm>
#include <iterator>

namespace kestrune {

void Journal::append(Snapshot snapshot, bool comparingPrevious) {
    if (comparingPrevious && !snapshots.empty()) {
        const Snapshot& previous = snapshots.back();
        std::vector<Event> made = EventBuilder::build(previous, snapshot);
        events.insert(events.end(), std::make_move_iterator(made.begin()),
                      std::make_move_iterator(made.end()));
        if (auto gap = ObservationGap::completedEvent(previous, snapshot)) {
            events.push_back(std::move(*gap));
        }
    }

    if (!snapshots.empty()) {
        shareRepeatedRecords(snapshots.back(), snapshot);
    }
    // Dropping first keeps the vector from growing past the limit before it shrinks.
    if (snapshots.size() >= snapshotLimit) {
        const auto excess = static_cast<std::ptrdiff_t>(snapshots.size() - (snapshotLimit - 1));
        snapshots.erase(snapshots.begin(), snapshots.begin() + excess);
    }
    snapshots.push_back(std::move(snapshot));

    if (events.size() > eventLimit) {
        const auto removed = static_cast<std::ptrdiff_t>(events.size() - eventLimit);
        Date latest = events.front().timestamp;
        for (auto event = events.begin(); event != events.begin() + removed; ++event) {
            latest = std::max(latest, event->timestamp);
        }
        const Date prunedThrough = eventsPrunedThrough.value_or(Date::distantPast());
        eventsPrunedThrough = latest >= prunedThrough ? latest : prunedThrough;
        events.erase(events.begin(), events.begin() + removed);
    }
}

namespace {

// The snapshots of a journal, each sharing its repeated records with the one before as soon as it
// is read, so that a journal at full retention never holds all its copies at once.
struct SnapshotSeries {
    std::vector<Snapshot> snapshots;

    static SnapshotSeries decode(JsonValue& value) {
        SnapshotSeries series;
        value.forEachElement([&](std::size_t count) { series.snapshots.reserve(count); },
                             [&](JsonValue& element) {
                                 element.failIfNull();
                                 Snapshot snapshot = Snapshot::decode(element);
                                 if (!series.snapshots.empty()) {
                                     shareRepeatedRecords(series.snapshots.back(), snapshot);
                                 }
                                 series.snapshots.push_back(std::move(snapshot));
                             });
        return series;
    }
};

} // namespace

Journal Journal::decode(JsonValue& value) {
    Journal journal;
    SnapshotSeries series;
    value.readObject(
        field("schemaVersion", journal.schemaVersion), field("snapshots", series),
        field("events", journal.events), field("baselines", journal.baselines),
        field("lastChecked", journal.lastChecked),
        field("importedInstallations", journal.importedInstallations),
        field("initialHistoryImportCompletedAt", journal.initialHistoryImportCompletedAt),
        field("eventsPrunedThrough", journal.eventsPrunedThrough));
    journal.snapshots = std::move(series.snapshots);
    return journal;
}

void Journal::encode(JsonWriter& writer) const {
    writer.beginObject();
    writer.field("schemaVersion", schemaVersion);
    // Snapshots make up most of a journal; encoding several at once keeps a save of hundreds of
    // megabytes close to the time of writing them.
    writer.key("snapshots");
    writer.writeInParallel(snapshots);
    writer.field("events", events);
    writer.field("baselines", baselines);
    writer.field("lastChecked", lastChecked);
    writer.field("importedInstallations", importedInstallations);
    writer.field("initialHistoryImportCompletedAt", initialHistoryImportCompletedAt);
    writer.field("eventsPrunedThrough", eventsPrunedThrough);
    writer.endObject();
}

} // namespace kestrune
