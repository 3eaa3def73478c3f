#pragma once

#include "app/activity/ConnectionActivityMonitor.h"
#include "app/platform/BluezBluetooth.h"
#include "app/platform/Delays.h"
#include "app/platform/LocationPermission.h"
#include "app/platform/NetworkManagerPaths.h"
#include "app/platform/WiFiDetails.h"
#include "app/platform/WiFiLinks.h"

#include <QDBusConnection>

namespace kestrune {

// The facilities of this computer that the connection monitor observes: NetworkManager and BlueZ
// on the system bus, the kernel's links, the system clock.
struct SystemConnectionFacilities {
    explicit SystemConnectionFacilities(QDBusConnection bus);

    NetworkManagerPaths networkPaths;
    BluezBluetooth bluetooth;
    UnrestrictedBluetooth bluetoothPermission;
    RtnetlinkWiFiLinks wifiLinks;
    NetworkManagerWiFiDetails wifiDetails;
    UnrestrictedLocation location;
    ClockDelays delays;
};

// The connection monitor of the running application, owning its facilities. `events` must
// outlive it.
class SystemConnectionActivityMonitor final : private SystemConnectionFacilities,
                                              public ConnectionActivityMonitor {
public:
    SystemConnectionActivityMonitor(Preferences& preferences, SystemEvents& events,
                                    QDBusConnection bus = QDBusConnection::systemBus());
};

} // namespace kestrune
