/*
 * Chooses the translated name of a category, with the system category shown as "System Activity"
 * instead of its stored raw value.
 */
#include "core/journal/EventCategory.h"

#include "core/platform/Translate.h"

namespace kestrune {

std::string translatedName(EventCategory category) {
    switch (category) {
    case EventCategory::applications:
        return translate("Applications");
    case EventCategory::background:
        return translate("Background items");
    case EventCategory::storage:
        // The context lets this "Storage" be translated apart from the same word used elsewhere.
        return translateInContext("category", "Storage");
    case EventCategory::system:
        return translate("System Activity");
    case EventCategory::networking:
        return translate("Networking");
    case EventCategory::files:
        return translate("Recent Files");
    case EventCategory::downloads:
        return translate("Downloads");
    case EventCategory::clipboard:
        // Leaves the switch so that the function ends in a return.
        break;
    }
    return translate("Clipboard");
}

} // namespace kestrune
