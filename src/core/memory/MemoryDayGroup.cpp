/*
 * Splits records into local days in one pass, using a map from each day's start to its group's
 * index, then sorts the finished groups. The zone decides where a day begins, so the same records
 * can group differently in another zone.
 */
#include "core/memory/MemoryDayGroup.h"

#include "core/platform/LocalDay.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <memory>

namespace kestrune {

std::vector<MemoryDayGroup> groupedByDay(const std::vector<MemoryRecord>& records) {
    const std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createDefault());
    return groupedByDay(records, *zone);
}

std::vector<MemoryDayGroup> groupedByDay(const std::vector<MemoryRecord>& records,
                                         const icu::TimeZone& zone) {
    DayStarts days(zone);
    std::vector<MemoryDayGroup> groups;
    std::map<Date, std::size_t> groupOfDay;
    for (const MemoryRecord& record : records) {
        const Date day = days.startOfDay(record.timestamp);
        if (std::isnan(day.secondsSince2001)) {
            // Not a day at all, and no valid map key: kept apart.
            groups.push_back(MemoryDayGroup{day, {record}});
            continue;
        }
        // The index is the place the new group is about to take, so the push must follow at once:
        // days A, B, A give 0, 1, 0. Indexes survive the vector's growth, where pointers would
        // not, but not the sort below.
        const auto [entry, added] = groupOfDay.try_emplace(day, groups.size());
        if (added) {
            groups.push_back(MemoryDayGroup{day, {}});
        }
        groups[entry->second].records.push_back(record);
    }
    // Latest first; a day that is not a number sorts last, so the order stays strict.
    const auto sortKey = [](const MemoryDayGroup& group) {
        const double seconds = group.day.secondsSince2001;
        return std::isnan(seconds) ? -std::numeric_limits<double>::infinity() : seconds;
    };
    std::stable_sort(
        groups.begin(), groups.end(),
        [&](const MemoryDayGroup& a, const MemoryDayGroup& b) { return sortKey(a) > sortKey(b); });
    return groups;
}

} // namespace kestrune
