/*
 * Turns a journal's snapshots and storage events into dated readings and feeds them to the storage
 * history. Each snapshot gives one reading; events only fill in the time before the oldest
 * snapshot. Both sources key folders and volumes through the same two helpers, so their points
 * meet in the same series. An update adds first and thins last, so that old points just added are
 * thinned too.
 */
#include "core/storage/StorageReadings.h"

#include <algorithm>
#include <map>
#include <unordered_set>

namespace kestrune {

std::string storageSeriesPath(std::string_view path) {
    // Stopping at one character keeps the root: "/home/a//" becomes "/home/a" and "//" becomes
    // "/". An empty path stays empty.
    while (path.size() > 1 && path.back() == '/') {
        path.remove_suffix(1);
    }
    return std::string(path);
}

std::string storageVolumeIdentity(const Snapshot& snapshot) {
    if (snapshot.volumeID) {
        return *snapshot.volumeID;
    }
    // With neither a UUID nor a volume context this is just "name:", which all such snapshots
    // share.
    return "name:" + (snapshot.volumeContext ? snapshot.volumeContext->name : std::string());
}

StorageReading storageReading(const Snapshot& snapshot, std::int32_t day) {
    StorageReading reading{.date = snapshot.timestamp, .day = day, .snapshot = snapshot.id};
    reading.folders.reserve(snapshot.folders.size());
    for (const FolderSize& folder : snapshot.folders) {
        reading.folders.push_back({storageSeriesPath(folder.path), folder.bytes});
    }
    if (snapshot.freeBytes) {
        reading.volumes.push_back({
            .identity = storageVolumeIdentity(snapshot),
            .name = snapshot.volumeContext ? snapshot.volumeContext->name : std::string(),
            .freeBytes = *snapshot.freeBytes,
            .totalBytes = snapshot.volumeContext ? snapshot.volumeContext->capacity : std::nullopt,
        });
    }
    return reading;
}

std::vector<StorageReading> eventReadings(const Journal& journal, const DayOf& dayOf) {
    if (journal.snapshots.empty()) {
        return {};
    }
    const auto oldest = std::ranges::min_element(journal.snapshots, {}, &Snapshot::timestamp);
    const Date before = oldest->timestamp;
    const std::optional<std::string> volumeName =
        oldest->volumeContext ? std::optional(oldest->volumeContext->name) : std::nullopt;
    // Keyed by date, so changes of one moment gather in one reading and the result comes out
    // oldest first.
    std::map<Date, StorageReading> byDate;
    const auto at = [&](Date date) -> StorageReading& {
        auto [entry, added] = byDate.try_emplace(date);
        if (added) {
            entry->second.date = date;
            entry->second.day = dayOf(date);
        }
        return entry->second;
    };
    for (const Event& event : journal.events) {
        for (const Change& change : event.changes) {
            if (const auto* folder = change.as<Change::FolderSizeChanged>()) {
                // A size without a measuring time of its own takes the event's bounds: the start
                // for the old size, the timestamp for the new one.
                const Date then = folder->before.measuredAt.value_or(event.intervalStart);
                const Date now = folder->after.measuredAt.value_or(event.timestamp);
                // Strictly earlier, since from that date on the snapshots give the sizes. Each end
                // is tested alone, so a change that spans the date still yields its old size.
                if (then < before) {
                    at(then).folders.push_back({storageSeriesPath(folder->before.path),
                                                folder->before.bytes});
                }
                if (now < before) {
                    at(now).folders.push_back({storageSeriesPath(folder->after.path),
                                               folder->after.bytes});
                }
            } else if (const auto* space = change.as<Change::FreeDiskSpaceChanged>()) {
                const std::optional<std::string> name =
                    event.volumeContext ? std::optional(event.volumeContext->name) : std::nullopt;
                // Two absent names compare equal: an event without a volume context counts only
                // when the oldest snapshot has none either.
                if (!oldest->freeBytes || name != volumeName) {
                    continue;
                }
                const auto volume = [&](std::int64_t bytes) {
                    return StorageReading::Volume{storageVolumeIdentity(*oldest),
                                                  volumeName.value_or(std::string()), bytes,
                                                  std::nullopt};
                };
                if (event.intervalStart < before) {
                    at(event.intervalStart).volumes.push_back(volume(space->before));
                }
                if (event.timestamp < before) {
                    at(event.timestamp).volumes.push_back(volume(space->after));
                }
            }
        }
    }
    std::vector<StorageReading> readings;
    readings.reserve(byDate.size());
    for (auto& [date, reading] : byDate) {
        readings.push_back(std::move(reading));
    }
    return readings;
}

// `fill` suits a history that does not hold the events' readings yet: they carry no snapshot id by
// which a repeat could be recognised.
bool updateStorageHistory(StorageHistory& history, const Journal& journal, const DayOf& dayOf,
                          Date now, bool fill, const std::function<void(double share)>& progress) {
    const auto tell = [&](double share) {
        if (progress) {
            progress(share);
        }
    };
    tell(0);
    bool changed = false;
    if (fill) {
        for (const StorageReading& reading : eventReadings(journal, dayOf)) {
            // add stands left of the || so that it still runs once `changed` is true.
            changed = history.add(reading) || changed;
        }
    }
    std::unordered_set<Uuid> held;
    held.reserve(history.captures.size());
    for (const StorageHistory::Capture& capture : history.captures) {
        if (capture.snapshot) {
            held.insert(*capture.snapshot);
        }
    }
    const std::size_t count = journal.snapshots.size();
    for (std::size_t index = 0; index < count; ++index) {
        const Snapshot& snapshot = journal.snapshots[index];
        // insert also fails for an id met earlier in this loop, so a repeated snapshot is skipped
        // before its reading is built.
        if (held.insert(snapshot.id).second) {
            changed = history.add(storageReading(snapshot, dayOf(snapshot.timestamp))) || changed;
        }
        // With 200 snapshots the first report is 64/200 = 0.32; with fewer than 64 only the 0 and
        // 1 around the loop are heard.
        if (index % 64 == 63) {
            tell(static_cast<double>(index + 1) / static_cast<double>(count));
        }
    }
    // Without snapshots there is no oldest date to thin from, and min_element's result could not
    // be dereferenced.
    if (count > 0) {
        const Date fullFrom =
            std::ranges::min_element(journal.snapshots, {}, &Snapshot::timestamp)->timestamp;
        changed = history.thin(fullFrom, now) || changed;
    }
    tell(1);
    return changed;
}

} // namespace kestrune
