#pragma once

#include "core/activity/PowerSupplies.h"

#include <QObject>

#include <functional>
#include <vector>

namespace kestrune {

// The computer's power sources: their descriptions on request, and an announcement whenever one
// may have changed. Bound to the main thread.
class PowerSources : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    using Reader = std::function<std::vector<PowerSourceDescription>()>;

    // A read of every power source as it is then. It owns copies of what it reads, so it may run
    // on another thread and outlive this object: some attributes go through the firmware.
    virtual Reader reader() const = 0;
    // Every power source as it is now, read synchronously: it blocks on the files.
    std::vector<PowerSourceDescription> descriptions() const { return reader()(); }
    // Starts announcing changes with changed(); calling it again while subscribed does nothing.
    // False, with nothing announced, when this system offers no way to learn of changes.
    virtual bool subscribe() = 0;
    // Stops the announcements; nothing is announced after it returns.
    virtual void unsubscribe() = 0;

signals:
    void changed();
};

} // namespace kestrune
