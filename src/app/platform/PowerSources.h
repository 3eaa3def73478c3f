#pragma once

#include "core/activity/PowerSupplies.h"

#include <QObject>

#include <vector>

namespace kestrune {

// The computer's power sources: their descriptions on request, and an announcement whenever one
// may have changed. Bound to the main thread.
class PowerSources : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    // Every power source as it is now, read synchronously.
    virtual std::vector<PowerSourceDescription> descriptions() const = 0;
    // Starts announcing changes with changed(); calling it again while subscribed does nothing.
    // False, with nothing announced, when this system offers no way to learn of changes.
    virtual bool subscribe() = 0;
    // Stops the announcements; nothing is announced after it returns.
    virtual void unsubscribe() = 0;

signals:
    void changed();
};

} // namespace kestrune
