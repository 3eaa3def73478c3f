#pragma once

#include "core/activity/ScreenReading.h"

#include <QObject>

#include <vector>

namespace kestrune {

// The connected screens, and an announcement when one is added, removed or changes its
// parameters. Bound to the main thread.
class Displays : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    virtual std::vector<ScreenReading> screens() const = 0;

signals:
    void changed();
};

} // namespace kestrune
