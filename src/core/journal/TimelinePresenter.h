#pragma once

#include "core/journal/EventCategory.h"
#include "core/journal/StoredEvent.h"
#include "core/journal/TimelinePresentation.h"
#include "core/platform/Date.h"
#include "core/platform/FunctionRef.h"

#include <cstdint>
#include <optional>
#include <set>
#include <string_view>
#include <vector>

#include <unicode/timezone.h>

namespace kestrune {

// Keeps one presentation up to date over stored events. Each update yields what
// TimelinePresentation::build yields for the same events and filters, at a fraction of the cost
// when little changed: events already shown are moved over instead of copied, and a result equal
// to the one shown leaves it untouched.
class TimelinePresenter {
public:
    const TimelinePresentation& presentation() const { return presentation_; }
    // Where each event of presentation().events is stored: valid while the storage of the events
    // last passed to present() is, so work elsewhere can copy them from there.
    const std::vector<const Event*>& sources() const { return sources_; }

    // Presents the events of `from` that `include` accepts, as build() does without a single
    // category; true when the presentation changed.
    bool present(const std::vector<StoredEvent>& from, FunctionRef<bool(const Event&)> include,
                 Date after, Date through, const std::optional<std::set<EventCategory>>& categories,
                 std::string_view search, const icu::TimeZone& timeZone);
    // The same in the current time zone.
    bool present(const std::vector<StoredEvent>& from, FunctionRef<bool(const Event&)> include,
                 Date after, Date through, const std::optional<std::set<EventCategory>>& categories,
                 std::string_view search);

    // Presents nothing; true when something was shown.
    bool clear();

private:
    // The events an update keeps, with the first instant of each one's day.
    struct Kept {
        const StoredEvent* entry;
        Date day;
    };

    bool shows(const std::vector<Kept>& kept, const TimelinePresentation& counts) const;
    void replace(const std::vector<Kept>& kept, TimelinePresentation next);

    TimelinePresentation presentation_;
    // The serial of each event of presentation_.events.
    std::vector<std::uint64_t> serials_;
    std::vector<const Event*> sources_;
};

} // namespace kestrune
