#include "core/journal/TimelinePresenter.h"

#include "core/platform/LocalDay.h"

#include <memory>
#include <unordered_map>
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
        // The same events, perhaps in other storage: later updates compare with that one.
        for (std::size_t index = 0; index < kept.size(); ++index) {
            serials_[index] = kept[index].entry->serial;
            sources_[index] = kept[index].entry->event;
        }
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
    sources_.clear();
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
        if (kept[index].entry->serial != serials_[index] &&
            !(*kept[index].entry->event == presentation_.events[index])) {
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
    std::unordered_map<std::uint64_t, std::size_t> shown;
    shown.reserve(serials_.size());
    for (std::size_t index = 0; index < serials_.size(); ++index) {
        shown.emplace(serials_[index], index);
    }

    std::vector<std::uint64_t> serials;
    serials.reserve(kept.size());
    std::vector<const Event*> sources;
    sources.reserve(kept.size());
    next.events.reserve(kept.size());
    for (const Kept& item : kept) {
        const auto found = shown.find(item.entry->serial);
        if (found != shown.end()) {
            next.events.push_back(std::move(presentation_.events[found->second]));
        } else {
            next.events.push_back(*item.entry->event);
        }
        next.groupLast(item.day);
        serials.push_back(item.entry->serial);
        sources.push_back(item.entry->event);
    }
    presentation_ = std::move(next);
    serials_ = std::move(serials);
    sources_ = std::move(sources);
}

} // namespace kestrune
