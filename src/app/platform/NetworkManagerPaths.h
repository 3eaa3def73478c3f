#pragma once

#include "app/platform/NetworkPaths.h"

#include <QDBusConnection>

#include <cstdint>
#include <optional>
#include <vector>

namespace kestrune {

// What NetworkManager says about the path, as it numbers it.
struct NetworkManagerReading {
    // NMState: 70 connected globally, 60 site, 50 local, 40 connecting, lower not connected.
    std::uint32_t state = 0;
    // NMDeviceType of each device of each active connection.
    std::vector<std::uint32_t> deviceTypes;
    // NMMetered of the primary connection's device; absent when there is none.
    std::optional<std::uint32_t> primaryMetered;

    friend bool operator==(const NetworkManagerReading&, const NetworkManagerReading&) = default;
};

// Any connected state is a usable path, connecting needs a connection first; Ethernet, Wi-Fi
// and modems name their kind, loopback is loopback, any other device is "other"; a metered (or
// probably metered) primary device is expensive. Nothing is ever constrained.
NetworkPath networkPath(const NetworkManagerReading& reading);

// Network paths from NetworkManager on the given bus. Each monitor reads the path when it starts
// and again whenever NetworkManager or one of its active connections announces changed
// properties; it delivers a path only when it differs from the last one delivered. Readings are
// asynchronous calls with a timeout. Without NetworkManager no path is ever delivered.
class NetworkManagerPaths final : public NetworkPaths {
public:
    explicit NetworkManagerPaths(QDBusConnection bus = QDBusConnection::systemBus());

    std::unique_ptr<NetworkPathMonitor> makeMonitor() override;

private:
    QDBusConnection bus_;
};

} // namespace kestrune
