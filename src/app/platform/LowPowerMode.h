#pragma once

#include <QObject>

#include <optional>

namespace kestrune {

// Whether the computer saves power at the cost of speed, and an announcement when that changes.
// Bound to the main thread.
class LowPowerMode : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    // The state as last learnt, or nothing while no source has told it (before the first answer,
    // while the source is away); answers at once.
    virtual std::optional<bool> enabled() const = 0;

signals:
    // enabled() has changed.
    void changed();
};

} // namespace kestrune
