#include "app/ui/kit/EventActions.h"

namespace kestrune {

std::vector<EventActionItem> pathActionItems() {
    return {{EventAction::reveal, "Show in File Manager"},
            {EventAction::preview, "Preview"},
            {EventAction::copyPath, "Copy Path"}};
}

std::vector<EventActionItem> eventContextItems(const Event& event) {
    std::vector<EventActionItem> items;
    if (event.path) {
        items = pathActionItems();
    }
    items.push_back({EventAction::copyEvent, "Copy event"});
    return items;
}

std::string copiedEventText(const Event& event) {
    return event.displayTitle() + "\n" + event.displaySubtitle();
}

} // namespace kestrune
