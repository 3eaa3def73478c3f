#pragma once

#include <QObject>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kestrune {

// One Bluetooth device as the system knows it at the moment of reading.
struct BluetoothDevice {
    // The device address text, "AA:BB:CC:DD:EE:FF"; absent when the system gives none.
    std::optional<std::string> address;
    // The name the user sees; absent when the system has none of its own.
    std::optional<std::string> name;
    bool paired = false;
    bool connected = false;
    // The class-of-device number; absent when unknown.
    std::optional<std::uint32_t> classOfDevice;

    friend bool operator==(const BluetoothDevice&, const BluetoothDevice&) = default;
};

enum class BluetoothRadioState {
    unknown,
    resetting,
    unsupported,
    unauthorized,
    poweredOff,
    poweredOn
};

// Watches the state of the computer's Bluetooth radio. Each central is an object of its own, so a
// caller can tell the announcements of a central it has dropped from those of its current one.
// A new central announces its state once soon after it is made (never from inside the call that
// made it), then at each change. Bound to the main thread.
class BluetoothCentral : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    virtual BluetoothRadioState state() const = 0;

signals:
    void stateChanged();
};

// A registration for connect or disconnect notifications; compared by value, never reused.
using BluetoothRegistration = std::uint64_t;

// The computer's paired Bluetooth devices and their connections. Bound to the main thread; nothing
// here waits.
class Bluetooth {
public:
    // Called on the main thread with the registration that fired and the device as it is now.
    using Notification =
        std::function<void(BluetoothRegistration registration, const BluetoothDevice& device)>;

    Bluetooth() = default;
    virtual ~Bluetooth() = default;
    Bluetooth(const Bluetooth&) = delete;
    Bluetooth& operator=(const Bluetooth&) = delete;

    virtual std::unique_ptr<BluetoothCentral> makeCentral() = 0;
    // Every paired device; absent when the list cannot be read.
    virtual std::optional<std::vector<BluetoothDevice>> pairedDevices() = 0;
    // The device with that address; absent when none is known.
    virtual std::optional<BluetoothDevice> device(const std::string& address) = 0;
    // Notifies each connection of any device; absent when refused.
    virtual std::optional<BluetoothRegistration> registerConnect(Notification notification) = 0;
    // Notifies the disconnections of one device; absent when refused.
    virtual std::optional<BluetoothRegistration> registerDisconnect(const std::string& address,
                                                                    Notification notification) = 0;
    // No notification of that registration follows; unknown registrations are ignored.
    virtual void unregister(BluetoothRegistration registration) = 0;
};

// Whether this application may use Bluetooth, in the numbering some systems use for it.
class BluetoothPermission {
public:
    static constexpr int notDetermined = 0;
    static constexpr int restricted = 1;
    static constexpr int denied = 2;
    static constexpr int allowedAlways = 3;

    BluetoothPermission() = default;
    virtual ~BluetoothPermission() = default;
    BluetoothPermission(const BluetoothPermission&) = delete;
    BluetoothPermission& operator=(const BluetoothPermission&) = delete;

    virtual int authorization() const = 0;
};

// Linux asks no permission of an application for Bluetooth: always allowed.
class UnrestrictedBluetooth final : public BluetoothPermission {
public:
    int authorization() const override { return allowedAlways; }
};

} // namespace kestrune
