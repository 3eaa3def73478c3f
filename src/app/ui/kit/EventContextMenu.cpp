/*
 * Turns the items of eventContextItems() into menu entries, each running its action on the menu's
 * own copy of the event.
 */
#include "app/ui/kit/EventContextMenu.h"

namespace kestrune {

EventContextMenu::EventContextMenu(Event event, PathActionServices services, QWidget* parent)
    : QMenu(parent), event_(std::move(event)), services_(services) {
    // Read from the member: the parameter has been moved from.
    for (const EventActionItem& item : eventContextItems(event_)) {
        QAction* action = addAction(QString::fromStdString(item.title));
        connect(action, &QAction::triggered, this,
                [this, which = item.action] { runEventAction(which, event_, services_); });
    }
}

void EventContextMenu::popUp(const Event& event, PathActionServices services, QPoint globalPosition,
                             QWidget* parent) {
    // On the heap, since popup() returns while the menu is still open.
    auto* menu = new EventContextMenu(event, services, parent);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(globalPosition);
}

} // namespace kestrune
