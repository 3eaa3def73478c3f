#pragma once

#include "core/memory/MemoryRecord.h"
#include "core/platform/Date.h"

#include <vector>

#include <unicode/timezone.h>

namespace kestrune {

// The records of one local day, in the order they were given.
struct MemoryDayGroup {
    // Local midnight, or the first instant of the day when midnight was skipped by a clock change.
    Date day;
    std::vector<MemoryRecord> records;

    friend bool operator==(const MemoryDayGroup&, const MemoryDayGroup&) = default;
};

// Groups records by the start of the day of their `timestamp`, latest day first; within a day the
// records keep their given order. The first form uses the current time zone.
std::vector<MemoryDayGroup> groupedByDay(const std::vector<MemoryRecord>& records);
std::vector<MemoryDayGroup> groupedByDay(const std::vector<MemoryRecord>& records,
                                         const icu::TimeZone& zone);

} // namespace kestrune
