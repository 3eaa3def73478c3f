#include "core/journal/TimelinePresenter.h"

#include "core/platform/LocalDay.h"

#include <memory>
#include <utility>

namespace kestrune {

bool TimelinePresenter::present(const std::vector<StoredEvent>& from,
                                FunctionRef<bool(const Event&)> include, Date after, Date through,
                                const std::optional<std::set<EventCategory>>& categories,
                                std::string_view search, const icu::TimeZone& timeZone) {
    // Counts only; the events follow once it is clear that they changed.
    TimelinePresentation next;
    std::vector<Kept> kept;
    DayStarts days(timeZone);
    for (const StoredEvent& entry : from) {
        const Event& event = *entry.event;
        if (!include(event) || !TimelinePresentation::keeps(event, after, through, search)) {
            continue;
        }
        next.countEvent(event.category);
        if (TimelinePresentation::selects(event.category, std::nullopt, categories)) {
            kept.push_back({&entry, days.startOfDay(event.timestamp)});
        }
    }
    if (shows(kept, next)) {
        return false;
    }
    replace(kept, std::move(next));
    return true;
}

bool TimelinePresenter::present(const std::vector<StoredEvent>& from,
                                FunctionRef<bool(const Event&)> include, Date after, Date through,
                                const std::optional<std::set<EventCategory>>& categories,
                                std::string_view search) {
    const std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createDefault());
    return present(from, include, after, through, categories, search, *zone);
}

bool TimelinePresenter::clear() {
    if (presentation_ == TimelinePresentation()) {
        return false;
    }
    presentation_ = TimelinePresentation();
    serials_.clear();
    return true;
}

bool TimelinePresenter::shows(const std::vector<Kept>& kept,
                              const TimelinePresentation& counts) const {
    if (kept.size() != presentation_.events.size()) {
        return false;
    }
    for (EventCategory category : allEventCategories) {
        if (counts.count(category) != presentation_.count(category)) {
            return false;
        }
    }
    for (std::size_t index = 0; index < kept.size(); ++index) {
        if (kept[index].entry->event != presentation_.events[index] ||
            kept[index].entry->serial != serials_[index]) {
            return false;
        }
    }
    // The days hold the same events in the same order, so only their grouping can differ.
    std::size_t position = 0;
    for (const TimelineDay& day : presentation_.days) {
        if (position > 0 && kept[position - 1].day == day.id) {
            return false;
        }
        for (std::size_t index = 0; index < day.count; ++index, ++position) {
            if (position >= kept.size() || kept[position].day != day.id) {
                return false;
            }
        }
    }
    return position == kept.size();
}

void TimelinePresenter::replace(const std::vector<Kept>& kept, TimelinePresentation next) {
    std::vector<std::uint64_t> serials;
    serials.reserve(kept.size());
    next.events.reserve(kept.size());
    for (const Kept& item : kept) {
        next.events.push_back(item.entry->event);
        next.groupLast(item.day);
        serials.push_back(item.entry->serial);
    }
    presentation_ = std::move(next);
    serials_ = std::move(serials);
}

} // namespace kestrune
