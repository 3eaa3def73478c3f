#pragma once

#include "core/activity/WiFiReading.h"

#include <QObject>

#include <optional>
#include <string>

namespace kestrune {

// The details of Wi-Fi interfaces: network, band, security, signal and rate. Bound to the main
// thread; a reading answers from what is already known and waits briefly at most.
class WiFiDetails : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    // Begins announcing networkNameChanged; false when that is impossible (readings still work).
    virtual bool startWatching() = 0;
    virtual void stopWatching() = 0;
    // The interface's details; absent when no Wi-Fi interface has that name.
    virtual std::optional<WiFiReading> reading(const std::string& interfaceName) = 0;

signals:
    // The network of some Wi-Fi interface changed, or its name did.
    void networkNameChanged();
};

} // namespace kestrune
