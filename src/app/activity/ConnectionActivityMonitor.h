#pragma once

#include "app/model/ActivityMonitor.h"
#include "core/platform/Translate.h"

#include <QCoroTask>
#include <QObject>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace kestrune {

class Bluetooth;
struct BluetoothDevice;
class BluetoothPermission;
class Clock;
class Delays;
class LocationPermission;
struct NetworkConnectionState;
struct NetworkPath;
class NetworkPaths;
class Preferences;
class SystemEvents;
class WiFiDetails;
class WiFiDetailsProvider;
class WiFiLinkMonitor;
class WiFiLinks;

// Records how the computer's connections change while the application runs: the network path
// (settled for 2 seconds), the Wi-Fi link and network (through the Wi-Fi link monitor it owns),
// the Bluetooth radio's power (at once) and the connections of paired Bluetooth devices (settled
// for 5 seconds per device). The first reading after every start, wake or switch-on is only a
// starting point.
//
// Bound to the main thread. Readings that arrive from other threads are handed to the main
// thread; every late reading, notification and wait checks that it still belongs to the current
// observation before it touches anything. Destroying the monitor ends its observations quietly.
class ConnectionActivityMonitor : public QObject, public ActivityMonitor {
    Q_OBJECT
    Q_PROPERTY(bool networkEnabled READ networkEnabled WRITE setNetworkEnabled NOTIFY
                   networkEnabledChanged)
    Q_PROPERTY(bool bluetoothEnabled READ bluetoothEnabled WRITE setBluetoothEnabled NOTIFY
                   bluetoothEnabledChanged)

public:
    using Record = RecordClosure;

    // The desktop facilities the monitor observes; all must outlive it.
    struct Services {
        SystemEvents& events;
        NetworkPaths& networkPaths;
        Bluetooth& bluetooth;
        BluetoothPermission& bluetoothPermission;
        WiFiLinks& wifiLinks;
        WiFiDetails& wifiDetails;
        LocationPermission& location;
        Clock& clock;
        Delays& delays;
    };

    static constexpr const char* networkKey = "networkHistoryEnabled";
    static constexpr const char* bluetoothKey = "bluetoothHistoryEnabled";

    // Reads both switches (true when absent or not a Boolean; nothing is written) and builds the
    // Wi-Fi link monitor and details provider. Observes nothing until start().
    ConnectionActivityMonitor(Preferences& preferences, Services services,
                              QObject* parent = nullptr);
    ~ConnectionActivityMonitor() override;

    // Begins observing; the record callback gets each record on the main thread, in order. While
    // started, a second start does nothing and keeps the first callback.
    void start(Record record) override;
    // Ends every observation and drops the record callback.
    void stop() override;

    // The two switches by their settings keys; other keys are ignored.
    std::map<std::string, bool> switches() const override;
    void setSwitch(const std::string& key, bool enabled) override;

    // The switches store themselves when they change; setting the current value does nothing.
    bool networkEnabled() const { return networkEnabled_; }
    void setNetworkEnabled(bool enabled);
    bool bluetoothEnabled() const { return bluetoothEnabled_; }
    void setBluetoothEnabled(bool enabled);

    // One line each on what is observed or why nothing is.
    const std::string& wifiStatus() const { return wifiStatus_; }
    const std::string& bluetoothStatus() const { return bluetoothStatus_; }

    // The Wi-Fi network-name switch and permission, for the settings and setup views.
    WiFiDetailsProvider& wifiDetails() const { return *wifiDetails_; }

    // Re-reads the Bluetooth permission, radio and paired devices and sets observation up.
    // Does nothing unless started, awake and Bluetooth history is on.
    void refreshBluetooth();

    // The path as a recorded state; loopback interfaces are not looked at.
    static NetworkConnectionState networkState(const NetworkPath& path);
    // The readable class of a device, from its major device class; absent for classes with none.
    static std::optional<std::string> deviceClass(const BluetoothDevice& device);
    // The device's name trimmed, "Bluetooth Device" when empty, at most 120 characters.
    static std::string deviceName(const BluetoothDevice& device);

signals:
    void networkEnabledChanged();
    void bluetoothEnabledChanged();
    void wifiStatusChanged();
    void bluetoothStatusChanged();

private:
    struct State;

    void setWifiStatus(std::string status);
    void setBluetoothStatus(std::string status);
    void pass(const SystemActivity& record);

    // Network half.
    void startNetwork();
    void stopNetwork();
    void pauseForSleep();
    void resumeAfterWake();
    void receiveNetwork(const NetworkConnectionState& state, Date time);
    QCoro::Task<> settleNetwork(std::uint64_t task);
    QCoro::Task<> resumeAfterDelay(std::uint64_t task);

    // Bluetooth half.
    bool bluetoothAllowed() const;
    void stopBluetooth();
    void clearBluetoothListeners();
    void centralStateChanged(std::uint64_t central);
    void observeBluetoothPower(std::optional<bool> poweredOn, Date time);
    void bluetoothNotification(std::uint64_t registration, const BluetoothDevice& device);
    void deviceChanged(std::uint64_t registration, bool connected, const std::string& address,
                       std::optional<std::string> deviceClass, const std::string& name, Date time);
    void registerDisconnect(const std::string& address);
    void unregisterDisconnect(const std::string& address);
    void receiveBluetooth(const std::string& address, const std::string& name, bool connected,
                          Date time);
    QCoro::Task<> settleDevice(std::string address, std::uint64_t task);

    Preferences& preferences_;
    Services services_;
    bool networkEnabled_ = true;
    bool bluetoothEnabled_ = true;
    std::string bluetoothStatus_ = translate("Off");
    std::string wifiStatus_ = translate("Not observing yet");
    Record record_;
    bool started_ = false;
    bool sleeping_ = false;
    QMetaObject::Connection sleepObserver_;
    QMetaObject::Connection wakeObserver_;
    // Task numbers: zero is none; a task that finds its number replaced was cancelled.
    std::uint64_t lastTask_ = 0;
    std::uint64_t wakeTask_ = 0;
    std::uint64_t networkTask_ = 0;
    std::uint64_t networkGeneration_ = 0;
    std::unique_ptr<WiFiLinkMonitor> wifiMonitor_;
    std::unique_ptr<WiFiDetailsProvider> wifiDetails_;
    // Behind a pointer: moc cannot parse the core headers the trackers need.
    std::unique_ptr<State> state_;
};

} // namespace kestrune
