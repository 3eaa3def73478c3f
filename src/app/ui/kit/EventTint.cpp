/*
 * Maps an event category to a theme colour; some categories share one, so a tint alone does not
 * identify its category.
 */
#include "app/ui/kit/EventTint.h"

namespace kestrune {

Adaptive eventTint(EventCategory category) {
    switch (category) {
    case EventCategory::applications:
        return Theme::applications;
    case EventCategory::background:
        return Theme::background;
    case EventCategory::storage:
        return Theme::storage;
    case EventCategory::system:
    case EventCategory::downloads:
        return Theme::activity;
    case EventCategory::networking:
        return Theme::networking;
    case EventCategory::files:
    case EventCategory::clipboard:
        return Theme::accent;
    }
    // Reached only by a value without a case above. Having no default label lets the compiler warn
    // about an unlisted category.
    return Theme::accent;
}

} // namespace kestrune
