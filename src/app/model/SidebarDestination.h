#pragma once

#include "core/journal/EventCategory.h"
#include "core/platform/Uuid.h"

#include <variant>

namespace kestrune {

// What the timeline shows: every event, the events of one category, or those of one saved
// snapshot. Equal when the case and the payload are equal.
struct SidebarDestination {
    struct Timeline {
        friend bool operator==(const Timeline&, const Timeline&) = default;
    };
    struct Category {
        EventCategory category;
        friend bool operator==(const Category&, const Category&) = default;
    };
    struct Baseline {
        Uuid id;
        friend bool operator==(const Baseline&, const Baseline&) = default;
    };

    std::variant<Timeline, Category, Baseline> value;

    static SidebarDestination timeline() { return {Timeline{}}; }
    static SidebarDestination category(EventCategory category) { return {Category{category}}; }
    static SidebarDestination baseline(Uuid id) { return {Baseline{id}}; }

    friend bool operator==(const SidebarDestination&, const SidebarDestination&) = default;
};

} // namespace kestrune
