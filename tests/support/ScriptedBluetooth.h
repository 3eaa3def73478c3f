#pragma once

#include "app/platform/Bluetooth.h"

#include <QPointer>
#include <QTimer>

#include <map>
#include <optional>
#include <vector>

namespace kestrune {

// Bluetooth that answers what the test set: a radio state shared by every central, a table of
// devices, registrations that can be refused. connect() and disconnect() play a device's change
// through the registrations that would see it.
class ScriptedBluetooth final : public Bluetooth {
public:
    class Central final : public BluetoothCentral {
    public:
        explicit Central(ScriptedBluetooth& owner) : owner_(owner) {
            // A new central speaks once, after the call that made it.
            QTimer::singleShot(0, this, [this] { emit stateChanged(); });
        }
        BluetoothRadioState state() const override { return owner_.radio; }

    private:
        ScriptedBluetooth& owner_;
    };

    std::unique_ptr<BluetoothCentral> makeCentral() override {
        ++centralsMade;
        auto central = std::make_unique<Central>(*this);
        centrals.push_back(central.get());
        return central;
    }
    std::optional<std::vector<BluetoothDevice>> pairedDevices() override {
        if (!listReadable) {
            return std::nullopt;
        }
        std::vector<BluetoothDevice> paired;
        for (const BluetoothDevice& device : devices) {
            if (device.paired) {
                paired.push_back(device);
            }
        }
        return paired;
    }
    std::optional<BluetoothDevice> device(const std::string& address) override {
        for (const BluetoothDevice& device : devices) {
            if (device.address == address) {
                return device;
            }
        }
        return std::nullopt;
    }
    std::optional<BluetoothRegistration> registerConnect(Notification notification) override {
        if (refuseConnect) {
            return std::nullopt;
        }
        registrations[++lastRegistration] = {std::nullopt, std::move(notification)};
        return lastRegistration;
    }
    std::optional<BluetoothRegistration> registerDisconnect(const std::string& address,
                                                            Notification notification) override {
        if (refuseDisconnect) {
            return std::nullopt;
        }
        registrations[++lastRegistration] = {address, std::move(notification)};
        return lastRegistration;
    }
    void unregister(BluetoothRegistration registration) override {
        registrations.erase(registration);
    }

    // Sets the radio state and lets every central still alive announce it.
    void setRadio(BluetoothRadioState state) {
        radio = state;
        for (const QPointer<Central>& central : centrals) {
            if (central) {
                emit central->stateChanged();
            }
        }
    }

    // Adds or replaces the device with that address.
    void put(const BluetoothDevice& device) {
        for (BluetoothDevice& known : devices) {
            if (known.address == device.address) {
                known = device;
                return;
            }
        }
        devices.push_back(device);
    }

    // The device connects or disconnects; the registrations that see it are told.
    void setConnected(const std::string& address, bool connected) {
        for (BluetoothDevice& device : devices) {
            if (device.address == address) {
                device.connected = connected;
                announce(device);
            }
        }
    }

    // Tells the registrations that see this state of the device, as they are now.
    void announce(const BluetoothDevice& device) {
        const auto current = registrations;
        for (const auto& [registration, entry] : current) {
            const bool sees = device.connected ? !entry.address : entry.address == device.address;
            if (sees && registrations.contains(registration)) {
                entry.notification(registration, device);
            }
        }
    }

    bool hasConnectRegistration() const {
        for (const auto& [registration, entry] : registrations) {
            if (!entry.address) {
                return true;
            }
        }
        return false;
    }
    int disconnectRegistrations() const {
        int count = 0;
        for (const auto& [registration, entry] : registrations) {
            count += entry.address ? 1 : 0;
        }
        return count;
    }

    struct Entry {
        std::optional<std::string> address;
        Notification notification;
    };

    BluetoothRadioState radio = BluetoothRadioState::poweredOn;
    std::vector<BluetoothDevice> devices;
    bool listReadable = true;
    bool refuseConnect = false;
    bool refuseDisconnect = false;
    int centralsMade = 0;
    std::vector<QPointer<Central>> centrals;
    std::map<BluetoothRegistration, Entry> registrations;
    BluetoothRegistration lastRegistration = 0;
};

// A BluetoothPermission that answers whatever value the test set.
class ScriptedBluetoothPermission final : public BluetoothPermission {
public:
    int authorization() const override { return value; }
    int value = allowedAlways;
};

} // namespace kestrune
