#include "app/ui/workspace/HistoryRows.h"

#include "app/ui/kit/Formats.h"
#include "core/platform/Text.h"

#include <unicode/timezone.h>

#include <memory>

namespace kestrune {

int HistoryRows::rowOf(std::string_view id) const {
    // A scan: a rebuild looks up two or three ids, and hashing every id for a map costs more.
    for (std::size_t row = 0; row < rows.size(); ++row) {
        if (rows[row].event && rows[row].event->id == id) {
            return static_cast<int>(row);
        }
    }
    return -1;
}

HistoryRows flattenHistory(const TimelinePresentation& presentation,
                           FunctionRef<bool(const Event&)> include) {
    HistoryRows flat;
    flattenHistory(presentation, include, flat);
    return flat;
}

void flattenHistory(const TimelinePresentation& presentation,
                    FunctionRef<bool(const Event&)> include, HistoryRows& flat) {
    flat.rows.clear();
    flat.visibleEvents.clear();
    // The days cover `events` in order, so one pass decides each event once and finds its place
    // in both.
    flat.rows.reserve(presentation.events.size() + presentation.days.size());
    flat.visibleEvents.reserve(presentation.events.size());
    for (const TimelineDay& day : presentation.days) {
        const std::size_t header = flat.rows.size();
        flat.rows.push_back({&day, nullptr, 0});
        for (const Event* event : presentation.eventsOf(day)) {
            if (include(*event)) {
                flat.rows.push_back({&day, event, 0});
                flat.visibleEvents.push_back(event);
            }
        }
        const auto count = static_cast<std::int64_t>(flat.rows.size() - header - 1);
        if (count == 0) {
            flat.rows.pop_back();
        } else {
            flat.rows[header].dayCount = count;
        }
    }
}

DayHeaderTexts dayHeaderTexts(const HistoryRow& header, const icu::TimeZone& zone) {
    return {Text::uppercased(Formats::abbreviatedDate(header.day->id, zone)),
            Formats::groupedInteger(header.dayCount)};
}

DayHeaderTexts dayHeaderTexts(const HistoryRow& header) {
    const std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createDefault());
    return dayHeaderTexts(header, *zone);
}

} // namespace kestrune
