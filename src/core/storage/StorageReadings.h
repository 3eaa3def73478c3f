#pragma once

#include "core/journal/Journal.h"
#include "core/storage/StorageHistory.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace kestrune {

// The local calendar day of a date (localDayNumber in the zone of the moment).
using DayOf = std::function<std::int32_t(Date)>;

// The path a series keys a folder by: without a trailing "/", except "/" itself.
std::string storageSeriesPath(std::string_view path);

// The identity of a snapshot's volume: its UUID, else "name:" and its name.
std::string storageVolumeIdentity(const Snapshot& snapshot);

// What a snapshot measured: each folder's total and the home volume's free and total space.
StorageReading storageReading(const Snapshot& snapshot, std::int32_t day);

// The readings the journal's storage events give from before its oldest snapshot: each folder's
// size before and after a change, and the free space of the oldest snapshot's volume when the
// event names that volume. One reading per date, oldest first.
std::vector<StorageReading> eventReadings(const Journal& journal, const DayOf& dayOf);

// Brings the history up to date with the journal: adds each snapshot it does not hold (and, when
// `fill` is set, the storage events' readings from before the oldest snapshot), then thins it
// with the retained snapshots' span at `now`. `progress` hears the share done, 0 to 1, now and
// then. True when the history changed.
bool updateStorageHistory(StorageHistory& history, const Journal& journal, const DayOf& dayOf,
                          Date now, bool fill,
                          const std::function<void(double share)>& progress = {});

} // namespace kestrune
