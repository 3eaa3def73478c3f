#pragma once

#include <QObject>

namespace kestrune {

// Whether the computer saves power at the cost of speed, and an announcement when that changes.
// Bound to the main thread.
class LowPowerMode : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    // The state as last learnt; answers at once.
    virtual bool enabled() const = 0;

signals:
    // enabled() has changed.
    void changed();
};

} // namespace kestrune
