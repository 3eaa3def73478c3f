/*
 * Builds a whole journal in memory from a JournalShape: a chain of snapshots, each made from the
 * one before, then events about the last snapshot's items, package upgrades dated after those
 * events, and baselines spread over the snapshots. The snapshots must be complete before the rest
 * starts, because the later steps hold references into them and take their times from them. The
 * shape needs at least one snapshot, and items of each kind that its events pick from. Event
 * identifiers are random, so two journals of one shape differ in them.
 */
#include "support/JournalGenerator.h"
#include "support/SnapshotGenerator.h"

#include <string>

namespace kestrune::bench {

namespace {

std::string number(int value) {
    return std::to_string(value);
}

// The size record of `item` as measured at `when`, taken from the measurement of `record`.
StorageMeasurementRecord measuredAt(const StorageMeasurementRecord& record, const Application& item,
                                    std::int64_t bytes, Date when) {
    // Starts from a copy, so whatever is not set below stays as in the snapshot's own measurement.
    StorageMeasurementRecord measured = record;
    measured.item = StorageMeasurementItem::application(item);
    measured.measuredItem = measured.item;
    measured.bytes = bytes;
    measured.allocatedBytes = bytes + 8192;
    measured.measuredAt = when;
    measured.attemptedAt = when;
    return measured;
}

// The journal's snapshots, 30 minutes apart.
SnapshotGenerator::Options snapshotOptions(const JournalShape& shape) {
    // The interval is not set here and keeps its default, which generatedJournal also reads to
    // date the events' intervals.
    SnapshotGenerator::Options options;
    options.applications = shape.applications;
    options.backgroundItems = shape.backgroundItems;
    options.storageRoots = shape.storageRoots;
    options.childrenPerRoot = shape.childrenPerRoot;
    options.childBreakdownEntries = shape.childBreakdownEntries;
    options.directFilesPerRoot = shape.directFilesPerRoot;
    options.formulae = 0;
    options.changeFraction = shape.changeFraction;
    options.storageChurn = shape.storageChurn;
    return options;
}

} // namespace

// The first snapshot has no previous one and is made by SnapshotGenerator::initial, so
// generatedJournal calls this with indexes from 1 upwards.
Snapshot generatedSnapshot(const JournalShape& shape, const Snapshot& previous, int index) {
    return SnapshotGenerator::next(previous, snapshotOptions(shape),
                                   static_cast<std::uint64_t>(index));
}

Journal generatedJournal(const JournalShape& shape) {
    const SnapshotGenerator::Options options = snapshotOptions(shape);
    Journal journal;
    for (int i = 0; i < shape.snapshots; ++i) {
        // The new snapshot is finished before push_back can move the stored ones, so passing a
        // reference to the last of them is sound.
        journal.snapshots.push_back(i == 0 ? SnapshotGenerator::initial(options)
                                           : generatedSnapshot(shape, journal.snapshots.back(), i));
    }
    // The events describe the items of the last snapshot.
    const Snapshot& sample = journal.snapshots.back();
    const Date first = journal.snapshots.front().timestamp;
    for (int e = 0; e < shape.events; ++e) {
        Event event;
        event.id = Uuid::random().text() + "-" + Uuid::random().text() + "-" + number(e % 7);
        // Events are six seconds apart whatever the snapshots' times: event 600 comes one hour
        // after the first snapshot.
        event.timestamp = first.addingSeconds(e * 6.0);
        event.intervalStart = event.timestamp.addingSeconds(-options.interval);
        event.importance = e % 3 == 0 ? Importance::routine : Importance::prominent;
        // Two in five events are application updates, and the other three kinds get one each.
        // Importance goes by threes, so the pattern repeats every 15 events and each kind occurs
        // with both importances.
        switch (e % 5) {
        case 0:
        case 1: {
            const std::size_t j = static_cast<std::size_t>(e) % sample.applications.size();
            const Application& before = sample.applications[j];
            Application after = before;
            after.version += ".1";
            event.title = after.name + " Updated";
            event.subtitle = before.version + " → " + after.version;
            event.category = EventCategory::applications;
            event.changes = {Change::applicationUpdated(before, after)};
            event.path = after.path;
            event.identifier = after.bundleID;
            event.appID = after.bundleID;
            event.symbol = "arrow.triangle.2.circlepath";
            // Relies on the storage records having the same order as the applications, and on this
            // record having its bytes set. measuredAt replaces the item, so a wrong order would
            // not show in the result.
            const StorageMeasurementRecord& size = sample.applicationStorage->records[j];
            event.applicationSizeBefore =
                measuredAt(size, before, *size.bytes, event.intervalStart);
            event.applicationSizeAfter =
                measuredAt(size, after, *size.bytes + 25'000'000, event.timestamp);
            break;
        }
        case 2: {
            const FolderSize& after = sample.folders[e % sample.folders.size()];
            FolderSize before = after;
            // Must agree with the "+2 GB" in the subtitle, which is fixed text.
            before.bytes -= 2000000000;
            event.title = after.name + " Grew in Size";
            event.subtitle = "+2 GB";
            event.category = EventCategory::storage;
            event.changes = {Change::folderSizeChanged(before, after)};
            event.path = after.path;
            event.symbol = "externaldrive";
            break;
        }
        case 3: {
            const BackgroundItem& after = sample.backgroundItems[e % sample.backgroundItems.size()];
            BackgroundItem before = after;
            // Only the program differs; identifier and path stay equal, so both sides describe the
            // same item.
            before.program = "/usr/local/bin/old-helper";
            event.title = "Background Item Changed";
            event.subtitle = after.identifier;
            event.category = EventCategory::background;
            event.changes = {Change::backgroundChanged(before, after)};
            event.path = after.path;
            event.identifier = after.identifier;
            event.symbol = "gearshape.2";
            break;
        }
        default:
            event.title = "Less Space Available";
            event.subtitle = "6 GB decrease in free space";
            event.category = EventCategory::storage;
            event.changes = {Change::freeDiskSpaceChanged(406000000000, 400000000000)};
            event.symbol = "internaldrive";
            event.volumeContext = sample.volumeContext;
            // This branch sees numbers ending in 4 or 9, so every second of its events has a gap,
            // which covers its whole interval.
            if (e % 10 == 9) {
                event.observationGap = ObservationGap{event.intervalStart, event.timestamp, false};
            }
        }
        journal.events.push_back(std::move(event));
    }
    // One interval is added so that the upgrades' interval starts after the last event: with 1,000
    // events the last is at 5,994 seconds and the interval starts at 6,000.
    const Date upgraded = first.addingSeconds(shape.events * 6.0 + options.interval);
    for (int p = 0; p < shape.packageUpgrades; ++p) {
        const std::string name = "libpackage" + number(p) + "-common";
        const ObservedMetadata before = ObservedMetadata::make(
            ObservedMetadata::Kind::package, "/var/lib/dpkg/info/" + name + ":amd64.list", name,
            "2." + number(p % 17) + ".0-1");
        ObservedMetadata after = before;
        after.value += "+deb12u1";
        Event event;
        event.id = Uuid::random().text() + "-" + Uuid::random().text() + "-" + number(p);
        event.timestamp = upgraded;
        event.intervalStart = upgraded.addingSeconds(-options.interval);
        event.title = name + " Changed";
        event.subtitle = "dpkg · " + before.value + " → " + after.value;
        event.category = EventCategory::applications;
        event.symbol = "shippingbox";
        event.path = before.path;
        // The move comes last because the subtitle above still reads the new value.
        event.changes = {Change::metadataChanged(before, std::move(after))};
        journal.events.push_back(std::move(event));
    }
    for (int b = 0; b < shape.baselines; ++b) {
        // Multiplying before dividing spreads the baselines evenly: four over ten snapshots take
        // 0, 2, 5 and 7. With more baselines than snapshots, some share one.
        const std::size_t at = static_cast<std::size_t>(b) * journal.snapshots.size() /
                               static_cast<std::size_t>(shape.baselines);
        const Snapshot& snapshot = journal.snapshots[at];
        journal.baselines.push_back(Baseline::make("Baseline " + number(b), snapshot));
    }
    journal.lastChecked = journal.snapshots.back().timestamp;
    // One second before the first snapshot, so the first event, dated at that snapshot, lies after
    // the pruned time.
    journal.eventsPrunedThrough = first.addingSeconds(-1);
    return journal;
}

} // namespace kestrune::bench
