#pragma once

#include "app/ui/kit/PathActions.h"

#include <QMenu>

namespace kestrune {

// The context menu of an event row. It keeps a copy of the event, so it acts on the event it
// was opened for even when the list is rebuilt meanwhile.
class EventContextMenu final : public QMenu {
    Q_OBJECT

public:
    EventContextMenu(Event event, PathActionServices services, QWidget* parent = nullptr);

    // Opens a menu for `event` at `globalPosition`; it deletes itself when closed.
    static void popUp(const Event& event, PathActionServices services, QPoint globalPosition,
                      QWidget* parent);

private:
    Event event_;
    PathActionServices services_;
};

} // namespace kestrune
