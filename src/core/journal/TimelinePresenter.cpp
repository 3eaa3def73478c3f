/*
 * Turns stored events into a presentation in two stages and replaces the shown one only when
 * something differs. select() filters, counts and works out each kept event's day; show() has
 * shows() compare that with the current state and, on a difference, passes it to replace().
 * presentation_ and serials_ run in parallel, one serial per shown event, so replace() and clear()
 * change them together.
 */
#include "core/journal/TimelinePresenter.h"

#include "core/platform/LocalDay.h"

#include <memory>
#include <utility>

namespace kestrune {

bool TimelinePresenter::present(const std::vector<StoredEvent>& from,
                                FunctionRef<bool(const Event&)> include, Date after, Date through,
                                const std::optional<std::set<EventCategory>>& categories,
                                std::string_view search, const icu::TimeZone& timeZone) {
    return show(select(from, include, after, through, categories, search, timeZone));
}

TimelinePresenter::Selection
TimelinePresenter::select(const std::vector<StoredEvent>& from,
                          FunctionRef<bool(const Event&)> include, Date after, Date through,
                          const std::optional<std::set<EventCategory>>& categories,
                          std::string_view search, const icu::TimeZone& timeZone) {
    // The counts only; show() makes the events once it is clear that they changed.
    Selection selection;
    DayStarts days(timeZone);
    for (const StoredEvent& entry : from) {
        const Event& event = *entry.event;
        if (!include(event) || !TimelinePresentation::keeps(event, after, through, search)) {
            continue;
        }
        // Also counts events that the selection below leaves out, so the counts can add up to more
        // than kept holds.
        selection.counts.countEvent(event.category);
        if (TimelinePresentation::selects(event.category, std::nullopt, categories)) {
            // The day is worked out here, so show() needs no time zone.
            selection.kept.push_back({entry.event, entry.serial, days.startOfDay(event.timestamp)});
        }
    }
    return selection;
}

bool TimelinePresenter::show(Selection selection) {
    // Comparing first means an unchanged result keeps the shown vectors, and with them the spans
    // that eventsOf() gave out.
    if (shows(selection)) {
        return false;
    }
    replace(std::move(selection));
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
    // Compares the whole presentation, so counts without a listed event still count as something
    // shown.
    if (presentation_ == TimelinePresentation()) {
        return false;
    }
    presentation_ = TimelinePresentation();
    serials_.clear();
    return true;
}

bool TimelinePresenter::shows(const Selection& selection) const {
    const std::vector<Selection::Kept>& kept = selection.kept;
    // Equal sizes make the indexing below valid, also for serials_, which is as long as events.
    if (kept.size() != presentation_.events.size()) {
        return false;
    }
    for (EventCategory category : allEventCategories) {
        if (selection.counts.count(category) != presentation_.count(category)) {
            return false;
        }
    }
    for (std::size_t index = 0; index < kept.size(); ++index) {
        // An equal serial at another address is still a change, because the shown pointers must
        // follow the events to their new storage.
        if (kept[index].event != presentation_.events[index] ||
            kept[index].serial != serials_[index]) {
            return false;
        }
    }
    // The days hold the same events in the same order, so only their grouping can differ.
    std::size_t position = 0;
    // Replays the shown runs over the new days, which can differ after a time zone change. With
    // runs of two events on D2 and one on D1, new days D2, D2, D1 match, while D2, D1, D1 fail at
    // the second event.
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

void TimelinePresenter::replace(Selection selection) {
    // Only counts is moved from; kept is a separate member and still whole for the loop below.
    TimelinePresentation next = std::move(selection.counts);
    std::vector<std::uint64_t> serials;
    serials.reserve(selection.kept.size());
    next.events.reserve(selection.kept.size());
    for (const Selection::Kept& item : selection.kept) {
        next.events.push_back(item.event);
        next.groupLast(item.day);
        serials.push_back(item.serial);
    }
    // The members change once both new parts are complete, so a failed allocation above leaves the
    // old pair in step.
    presentation_ = std::move(next);
    serials_ = std::move(serials);
}

} // namespace kestrune
