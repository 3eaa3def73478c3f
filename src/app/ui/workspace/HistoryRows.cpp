#include "app/ui/workspace/HistoryRows.h"

#include "app/ui/kit/Formats.h"
#include "core/platform/Text.h"

#include <unicode/timezone.h>

#include <memory>

namespace kestrune {

int HistoryRows::rowOf(std::string_view id) const {
    const auto found = rowOfEvent.find(id);
    return found == rowOfEvent.end() ? -1 : found->second;
}

HistoryRows flattenHistory(const TimelinePresentation& presentation,
                           FunctionRef<bool(const Event&)> include) {
    HistoryRows flat;
    for (const Event& event : presentation.events) {
        if (include(event)) {
            flat.visibleEvents.push_back(&event);
        }
    }
    flat.rows.reserve(flat.visibleEvents.size() + presentation.days.size());
    for (const TimelineDay& day : presentation.days) {
        const std::size_t header = flat.rows.size();
        flat.rows.push_back({&day, nullptr, 0});
        for (const Event& event : day.events) {
            if (include(event)) {
                flat.rowOfEvent.try_emplace(event.id, static_cast<int>(flat.rows.size()));
                flat.rows.push_back({&day, &event, 0});
            }
        }
        const auto count = static_cast<std::int64_t>(flat.rows.size() - header - 1);
        if (count == 0) {
            flat.rows.pop_back();
        } else {
            flat.rows[header].dayCount = count;
        }
    }
    return flat;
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
