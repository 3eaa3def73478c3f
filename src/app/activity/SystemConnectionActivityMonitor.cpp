#include "app/activity/SystemConnectionActivityMonitor.h"

#include "core/platform/Clock.h"

namespace kestrune {
namespace {

ConnectionActivityMonitor::Services servicesOf(SystemConnectionFacilities& facilities,
                                               SystemEvents& events) {
    return {events,
            facilities.networkPaths,
            facilities.bluetooth,
            facilities.bluetoothPermission,
            facilities.wifiLinks,
            facilities.wifiDetails,
            facilities.location,
            systemClock(),
            facilities.delays};
}

} // namespace

SystemConnectionFacilities::SystemConnectionFacilities(QDBusConnection bus)
    : networkPaths(bus), bluetooth(bus), wifiDetails(bus), delays(systemClock()) {}

SystemConnectionActivityMonitor::SystemConnectionActivityMonitor(Preferences& preferences,
                                                                 SystemEvents& events,
                                                                 QDBusConnection bus)
    : SystemConnectionFacilities(std::move(bus)),
      ConnectionActivityMonitor(preferences, servicesOf(*this, events)) {}

} // namespace kestrune
