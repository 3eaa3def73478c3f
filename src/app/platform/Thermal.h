#pragma once

#include <QObject>

#include <optional>
#include <string>

namespace kestrune {

// The computer's thermal pressure, and an announcement when it changes. Bound to the main thread.
class Thermal : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    // "nominal", "fair", "serious" or "critical" as last learnt; none while not known.
    virtual std::optional<std::string> state() const = 0;

    // Forgets the state and reads it afresh (after a wake, the last reading is from before the
    // sleep); state() is unknown until the new reading arrives, which changed() announces.
    virtual void readAgain() = 0;

signals:
    // state() has changed.
    void changed();
};

} // namespace kestrune
