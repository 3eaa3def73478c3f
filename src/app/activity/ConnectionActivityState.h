#pragma once

#include "app/activity/ConnectionActivityMonitor.h"
#include "app/platform/Bluetooth.h"
#include "app/platform/NetworkPaths.h"
#include "core/activity/BluetoothPowerHistory.h"
#include "core/activity/NetworkConnection.h"
#include "core/activity/SettledTransition.h"

#include <map>
#include <memory>
#include <optional>
#include <string>

namespace kestrune {

// What the connection monitor holds of its current observations; main thread only.
struct ConnectionActivityMonitor::State {
    static constexpr double networkDelay = 2.0;
    static constexpr double deviceDelay = 5.0;

    std::unique_ptr<NetworkPathMonitor> pathMonitor;
    SettledTransition<NetworkConnectionState> networkTracker{networkDelay};
    // The last path passed on, to drop repeats.
    std::optional<NetworkConnectionState> networkSample;

    std::unique_ptr<BluetoothCentral> central;
    // Tells the announcements of the current central from those of a dropped one.
    std::uint64_t centralIdentity = 0;
    BluetoothPowerHistory bluetoothPower;
    std::optional<BluetoothRegistration> connectToken;
    // By device address.
    std::map<std::string, BluetoothRegistration> disconnectTokens;
    std::map<std::string, SettledTransition<bool>> bluetoothTrackers;
    std::map<std::string, bool> bluetoothSamples;
    std::map<std::string, std::uint64_t> bluetoothTasks;
    std::map<std::string, std::string> deviceClasses;
    // When the device's current connection was first seen, once that connection had settled.
    std::map<std::string, Date> connectedAt;
    std::map<std::string, std::string> deviceNames;
};

} // namespace kestrune
