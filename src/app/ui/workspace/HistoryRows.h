#pragma once

#include "core/journal/TimelinePresentation.h"
#include "core/platform/FunctionRef.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <unicode/timezone.h>

namespace kestrune {

// One row of the history list: a day's header or one of its events. Both point into what the
// presentation they were flattened from names (its days, the stored events) and are valid until it
// is replaced.
struct HistoryRow {
    const TimelineDay* day = nullptr;
    const Event* event = nullptr; // null for a header
    std::int64_t dayCount = 0;    // a header's number of visible events
    bool isHeader() const { return event == nullptr; }
};

// The presentation as the list shows it: headers and events in the order of its days, days
// without a visible event left out, and the visible events in the order of its events (the
// order the arrow keys step through).
struct HistoryRows {
    std::vector<HistoryRow> rows;
    std::vector<const Event*> visibleEvents;

    // The row of the event with this id, or -1.
    int rowOf(std::string_view id) const;
};

HistoryRows flattenHistory(const TimelinePresentation& presentation,
                           FunctionRef<bool(const Event&)> include);
// The same into `flat`, whose storage is reused.
void flattenHistory(const TimelinePresentation& presentation,
                    FunctionRef<bool(const Event&)> include, HistoryRows& flat);

// A day header's texts: the abbreviated date in capitals, and the grouped count.
struct DayHeaderTexts {
    std::string date;
    std::string count;
    bool operator==(const DayHeaderTexts&) const = default;
};
DayHeaderTexts dayHeaderTexts(const HistoryRow& header, const icu::TimeZone& zone);
DayHeaderTexts dayHeaderTexts(const HistoryRow& header);

} // namespace kestrune
