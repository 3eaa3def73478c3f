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

// Keeps one presentation up to date over stored events: each update yields what
// TimelinePresentation::build yields for the same events and filters, and a result that names the
// same stored events as the one shown leaves it untouched. The presentation is valid while the
// storage of the events last passed to present() is.
class TimelinePresenter {
public:
    // What an update keeps, decided without the presenter: select() reads only its arguments, so
    // it may run on any thread while the events' storage lives; show() then takes it over.
    struct Selection {
        struct Kept {
            const Event* event;
            std::uint64_t serial;
            Date day; // the first instant of the event's day
        };
        TimelinePresentation counts; // the counts only
        std::vector<Kept> kept;
    };

    const TimelinePresentation& presentation() const { return presentation_; }

    // Presents the events of `from` that `include` accepts, as build() does without a single
    // category; true when the presentation changed, also when only the storage of its events did
    // (whatever points into the previous storage must let go of it).
    bool present(const std::vector<StoredEvent>& from, FunctionRef<bool(const Event&)> include,
                 Date after, Date through, const std::optional<std::set<EventCategory>>& categories,
                 std::string_view search, const icu::TimeZone& timeZone);
    // The same in the current time zone.
    bool present(const std::vector<StoredEvent>& from, FunctionRef<bool(const Event&)> include,
                 Date after, Date through, const std::optional<std::set<EventCategory>>& categories,
                 std::string_view search);

    // The update present() makes, in two steps.
    static Selection select(const std::vector<StoredEvent>& from,
                            FunctionRef<bool(const Event&)> include, Date after, Date through,
                            const std::optional<std::set<EventCategory>>& categories,
                            std::string_view search, const icu::TimeZone& timeZone);
    bool show(Selection selection);

    // Presents nothing; true when something was shown.
    bool clear();

private:
    bool shows(const Selection& selection) const;
    void replace(Selection selection);

    TimelinePresentation presentation_;
    // The serial of each event of presentation_.events: storage freed and used again can hold
    // another event at the same address.
    std::vector<std::uint64_t> serials_;
};

} // namespace kestrune
