#pragma once

#include "app/platform/Bluetooth.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QVariantMap>

#include <map>

namespace kestrune {

// A device as BlueZ describes it (the properties of org.bluez.Device1). An alias that only
// repeats the address, as BlueZ makes up for devices without a name, counts as no name.
BluetoothDevice bluetoothDevice(const QVariantMap& properties);

// Bluetooth from BlueZ on the given bus. It reads every adapter and device once
// (GetManagedObjects) and then follows InterfacesAdded/Removed and PropertiesChanged, and
// bluetoothd leaving or coming back; every answer comes from what it has read, so nothing waits.
//
// The radio is on when any adapter is powered, off when adapters exist and none is; before the
// first reading it is unknown, and without bluetoothd or without an adapter unsupported. Connect
// and disconnect notifications come from changes of a device's Connected property. Linux asks no
// permission of an application, so every registration is accepted.
class BluezBluetooth final : public QObject, public Bluetooth {
    Q_OBJECT

public:
    explicit BluezBluetooth(QDBusConnection bus = QDBusConnection::systemBus(),
                            QObject* parent = nullptr);

    std::unique_ptr<BluetoothCentral> makeCentral() override;
    std::optional<std::vector<BluetoothDevice>> pairedDevices() override;
    std::optional<BluetoothDevice> device(const std::string& address) override;
    std::optional<BluetoothRegistration> registerConnect(Notification notification) override;
    std::optional<BluetoothRegistration> registerDisconnect(const std::string& address,
                                                            Notification notification) override;
    void unregister(BluetoothRegistration registration) override;

    BluetoothRadioState radioState() const;

signals:
    // The radio state may have changed.
    void radioChanged();

private slots:
    void interfacesAdded(const QDBusMessage& message);
    void interfacesRemoved(const QDBusMessage& message);
    void propertiesChanged(const QString& interface, const QVariantMap& changed,
                           const QStringList& invalidated, const QDBusMessage& message);

private:
    struct Registration {
        // Absent: every connection; present: the disconnections of that device.
        std::optional<std::string> address;
        Notification notification;
    };

    void load();
    void forget();
    void addInterfaces(const QString& path, const QMap<QString, QVariantMap>& interfaces);
    void notify(const BluetoothDevice& device);

    QDBusConnection bus_;
    bool loaded_ = false;
    bool absent_ = false;
    // Raised whenever the cache is dropped, so that a reading begun before is not applied.
    std::uint64_t loadGeneration_ = 0;
    std::map<QString, bool> adapters_;
    std::map<QString, QVariantMap> devices_;
    std::map<BluetoothRegistration, Registration> registrations_;
    BluetoothRegistration lastRegistration_ = 0;
};

} // namespace kestrune
