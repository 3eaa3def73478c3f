/*
 * Builds the entries an event's menu offers, each an action with its translated title, and the
 * text its copy entry puts on the clipboard from the event's display title and subtitle.
 */
#include "app/ui/kit/EventActions.h"

#include "core/platform/Translate.h"

namespace kestrune {

std::vector<EventActionItem> pathActionItems() {
    return {{EventAction::reveal, translate("Show in File Manager")},
            {EventAction::preview, translate("Preview")},
            {EventAction::copyPath, translate("Copy Path")}};
}

std::vector<EventActionItem> eventContextItems(const Event& event) {
    std::vector<EventActionItem> items;
    // Without a path the menu holds a single entry.
    if (event.path) {
        items = pathActionItems();
    }
    items.push_back({EventAction::copyEvent, translate("Copy event")});
    return items;
}

std::string copiedEventText(const Event& event) {
    return event.displayTitle() + "\n" + event.displaySubtitle();
}

} // namespace kestrune
