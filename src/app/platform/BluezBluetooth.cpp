/*
 * Mirrors bluetoothd's adapters and devices in memory, so that queries answer at once without a
 * bus call. The constructor subscribes to BlueZ's signals and then load() asks for the full object
 * tree; until that reply is in, the signal handlers ignore what they receive. Afterwards they keep
 * adapters_ and devices_, both keyed by object path, up to date. Adapter changes reach the
 * centrals through radioChanged, while device changes go to the registered callbacks through
 * notify(). A change of the service's owner discards the mirror and reads it anew.
 */
#include "app/platform/BluezBluetooth.h"

#include <QDBusArgument>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusServiceWatcher>
#include <QPointer>
#include <QTimer>

namespace kestrune {
namespace {

const QString service = QStringLiteral("org.bluez");
const QString objectManagerInterface = QStringLiteral("org.freedesktop.DBus.ObjectManager");
const QString propertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");
const QString adapterInterface = QStringLiteral("org.bluez.Adapter1");
const QString deviceInterface = QStringLiteral("org.bluez.Device1");

// bluetoothd answers at once when it runs; this only bounds a hung bus.
constexpr int callTimeoutMilliseconds = 10000;

using InterfaceMap = QMap<QString, QVariantMap>;

// A missing property or one of another type counts as false; the text "true" is not converted.
bool flag(const QVariantMap& properties, const QString& name) {
    const QVariant value = properties.value(name);
    return value.metaType() == QMetaType::fromType<bool>() && value.toBool();
}

// "AA:BB:CC:DD:EE:FF" and "AA-BB-CC-DD-EE-FF" in any case are the same address.
bool repeatsAddress(const QString& text, const QString& address) {
    QString normalized = text.trimmed();
    normalized.replace(QLatin1Char('-'), QLatin1Char(':'));
    return normalized.compare(address, Qt::CaseInsensitive) == 0;
}

// Nested maps arrive in a message as an undecoded QDBusArgument, which qdbus_cast unpacks.
InterfaceMap interfaceMap(const QVariant& value) {
    return qdbus_cast<InterfaceMap>(value);
}

// The radio of one BlueZ: every central reads the same state, each announces on its own.
class BluezCentral final : public BluetoothCentral {
public:
    explicit BluezCentral(BluezBluetooth& owner) : owner_(&owner) {
        connect(&owner, &BluezBluetooth::radioChanged, this, &BluetoothCentral::stateChanged);
        // The central is the timer's context, so one destroyed before the event loop runs
        // announces nothing.
        QTimer::singleShot(0, this, [this] { emit stateChanged(); });
    }

    BluetoothRadioState state() const override {
        // A central may outlive its owner; the QPointer is then null and the radio reads as
        // unsupported.
        return owner_ ? owner_->radioState() : BluetoothRadioState::unsupported;
    }

private:
    QPointer<BluezBluetooth> owner_;
};

} // namespace

BluetoothDevice bluetoothDevice(const QVariantMap& properties) {
    BluetoothDevice device;
    const QString address = properties.value(QStringLiteral("Address")).toString();
    if (!address.isEmpty()) {
        device.address = address.toStdString();
    }
    // The alias wins over the device's own name, and a blank one falls through to it.
    QString name = properties.value(QStringLiteral("Alias")).toString();
    if (name.trimmed().isEmpty()) {
        name = properties.value(QStringLiteral("Name")).toString();
    }
    // A name that only spells the address is no name: "aa-bb-cc-dd-ee-ff" normalizes to
    // "aa:bb:cc:dd:ee:ff", which matches "AA:BB:CC:DD:EE:FF" without regard to case, so the name
    // stays absent.
    if (!name.trimmed().isEmpty() && !repeatsAddress(name, address)) {
        device.name = name.toStdString();
    }
    device.paired = flag(properties, QStringLiteral("Paired"));
    device.connected = flag(properties, QStringLiteral("Connected"));
    const QVariant deviceClass = properties.value(QStringLiteral("Class"));
    // The type is tested first because toUInt() on a missing value gives 0, which would pass for a
    // known class.
    if (deviceClass.metaType() == QMetaType::fromType<uint>()) {
        device.classOfDevice = deviceClass.toUInt();
    }
    return device;
}

BluezBluetooth::BluezBluetooth(QDBusConnection bus, QObject* parent)
    : QObject(parent), bus_(std::move(bus)) {
    // The subscriptions come before load(), so no change can fall between the reading and the
    // start of listening.
    bus_.connect(service, QStringLiteral("/"), objectManagerInterface,
                 QStringLiteral("InterfacesAdded"), this, SLOT(interfacesAdded(QDBusMessage)));
    bus_.connect(service, QStringLiteral("/"), objectManagerInterface,
                 QStringLiteral("InterfacesRemoved"), this, SLOT(interfacesRemoved(QDBusMessage)));
    // The empty path matches signals from any object, since each adapter and device sends its own;
    // propertiesChanged() takes the path from the message.
    bus_.connect(service, QString(), propertiesInterface, QStringLiteral("PropertiesChanged"), this,
                 SLOT(propertiesChanged(QString, QVariantMap, QStringList, QDBusMessage)));
    auto* watcher =
        new QDBusServiceWatcher(service, bus_, QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(watcher, &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString&, const QString&, const QString& newOwner) {
                // Needed for a new owner as well: a restarted bluetoothd may export other objects,
                // so the old paths must not linger.
                forget();
                if (newOwner.isEmpty()) {
                    absent_ = true;
                    emit radioChanged();
                } else {
                    load();
                }
            });
    load();
}

void BluezBluetooth::load() {
    // Remembered by value so the reply can be matched to its reading. If bluetoothd restarts while
    // reading 0 is under way, forget() makes the counter 1 and the late reply of reading 0 is
    // dropped.
    const std::uint64_t generation = loadGeneration_;
    QDBusMessage call = QDBusMessage::createMethodCall(
        service, QStringLiteral("/"), objectManagerInterface, QStringLiteral("GetManagedObjects"));
    auto* reading =
        new QDBusPendingCallWatcher(bus_.asyncCall(call, callTimeoutMilliseconds), this);
    connect(reading, &QDBusPendingCallWatcher::finished, this,
            [this, generation](QDBusPendingCallWatcher* finished) {
                finished->deleteLater();
                if (generation != loadGeneration_) {
                    return;
                }
                const QDBusMessage reply = finished->reply();
                if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
                    // loaded_ is still false here, so an error, a timeout or an empty reply makes
                    // the radio unsupported instead of leaving it unknown.
                    absent_ = true;
                    emit radioChanged();
                    return;
                }
                // The reply maps each object path to its interfaces, and each interface to its
                // properties. The outer map is walked by hand, and every begin call needs its
                // matching end call to keep the reader in step.
                const QDBusArgument objects = reply.arguments().at(0).value<QDBusArgument>();
                objects.beginMap();
                while (!objects.atEnd()) {
                    QDBusObjectPath path;
                    InterfaceMap interfaces;
                    objects.beginMapEntry();
                    objects >> path >> interfaces;
                    objects.endMapEntry();
                    addInterfaces(path.path(), interfaces);
                }
                objects.endMap();
                // Set only after the whole tree is stored, and before the signal, so listeners
                // that query at once see the complete state. Devices found connected here cause no
                // notification.
                loaded_ = true;
                absent_ = false;
                emit radioChanged();
            });
}

// Registrations are kept, so callers need not register again after bluetoothd restarts.
void BluezBluetooth::forget() {
    ++loadGeneration_;
    loaded_ = false;
    adapters_.clear();
    devices_.clear();
}

void BluezBluetooth::addInterfaces(const QString& path, const InterfaceMap& interfaces) {
    if (interfaces.contains(adapterInterface)) {
        adapters_[path] = flag(interfaces.value(adapterInterface), QStringLiteral("Powered"));
    }
    if (interfaces.contains(deviceInterface)) {
        devices_[path] = interfaces.value(deviceInterface);
    }
}

BluetoothRadioState BluezBluetooth::radioState() const {
    if (!loaded_) {
        // absent_ survives forget(), so after bluetoothd stops and returns, the state stays
        // unsupported until the new reading succeeds.
        return absent_ ? BluetoothRadioState::unsupported : BluetoothRadioState::unknown;
    }
    if (adapters_.empty()) {
        return BluetoothRadioState::unsupported;
    }
    // One powered adapter is enough: with one off and one on, the radio is on.
    for (const auto& [path, powered] : adapters_) {
        if (powered) {
            return BluetoothRadioState::poweredOn;
        }
    }
    return BluetoothRadioState::poweredOff;
}

std::unique_ptr<BluetoothCentral> BluezBluetooth::makeCentral() {
    return std::make_unique<BluezCentral>(*this);
}

std::optional<std::vector<BluetoothDevice>> BluezBluetooth::pairedDevices() {
    // Absent means not read yet or no service, which differs from an empty list, where BlueZ
    // answered and nothing is paired.
    if (!loaded_) {
        return std::nullopt;
    }
    std::vector<BluetoothDevice> paired;
    for (const auto& [path, properties] : devices_) {
        BluetoothDevice device = bluetoothDevice(properties);
        if (device.paired) {
            paired.push_back(std::move(device));
        }
    }
    return paired;
}

std::optional<BluetoothDevice> BluezBluetooth::device(const std::string& address) {
    for (const auto& [path, properties] : devices_) {
        BluetoothDevice device = bluetoothDevice(properties);
        // Compared exactly, case included, and a device without an address never matches. Unpaired
        // devices are found too.
        if (device.address == address) {
            return device;
        }
    }
    return std::nullopt;
}

std::optional<BluetoothRegistration> BluezBluetooth::registerConnect(Notification notification) {
    // An entry without an address listens for connections, one with an address for that device's
    // disconnections; notify() tells them apart by this alone. The number is raised before use, so
    // an erased registration's number is not handed out again.
    registrations_[++lastRegistration_] = {std::nullopt, std::move(notification)};
    return lastRegistration_;
}

std::optional<BluetoothRegistration> BluezBluetooth::registerDisconnect(const std::string& address,
                                                                        Notification notification) {
    registrations_[++lastRegistration_] = {address, std::move(notification)};
    return lastRegistration_;
}

void BluezBluetooth::unregister(BluetoothRegistration registration) {
    registrations_.erase(registration);
}

void BluezBluetooth::interfacesAdded(const QDBusMessage& message) {
    if (message.arguments().size() < 2 || !loaded_) {
        return;
    }
    const QString path = message.arguments().at(0).value<QDBusObjectPath>().path();
    const InterfaceMap interfaces = interfaceMap(message.arguments().at(1));
    addInterfaces(path, interfaces);
    // A new device leaves the radio's state alone, so only an adapter is announced.
    if (interfaces.contains(adapterInterface)) {
        emit radioChanged();
    }
}

void BluezBluetooth::interfacesRemoved(const QDBusMessage& message) {
    if (message.arguments().size() < 2 || !loaded_) {
        return;
    }
    const QString path = message.arguments().at(0).value<QDBusObjectPath>().path();
    const QStringList interfaces = message.arguments().at(1).toStringList();
    // An object can lose some interfaces and keep others, so a record goes only when its own
    // interface is named.
    if (interfaces.contains(deviceInterface)) {
        devices_.erase(path);
    }
    if (interfaces.contains(adapterInterface)) {
        adapters_.erase(path);
        emit radioChanged();
    }
}

void BluezBluetooth::propertiesChanged(const QString& interface, const QVariantMap& changed,
                                       const QStringList& invalidated,
                                       const QDBusMessage& message) {
    if (!loaded_) {
        return;
    }
    const QString path = message.path();
    if (interface == adapterInterface && changed.contains(QStringLiteral("Powered"))) {
        adapters_[path] = flag(changed, QStringLiteral("Powered"));
        emit radioChanged();
        return;
    }
    if (interface != deviceInterface) {
        return;
    }
    const auto known = devices_.find(path);
    // The signal carries only what changed, so a record built from it for an unknown path would be
    // incomplete.
    if (known == devices_.end()) {
        return;
    }
    QVariantMap& properties = known->second;
    // Removal comes first, so a property named in both lists ends with its new value.
    for (const QString& name : invalidated) {
        properties.remove(name);
    }
    for (auto it = changed.begin(); it != changed.end(); ++it) {
        properties.insert(it.key(), it.value());
    }
    // A device paired during the session is connected before it is paired: its pairing is when
    // its connection starts to count.
    const bool connectedWhilePairing = changed.contains(QStringLiteral("Paired")) &&
                                       flag(properties, QStringLiteral("Connected"));
    if (changed.contains(QStringLiteral("Connected")) || connectedWhilePairing) {
        // A device can be reported connected twice: once unpaired when Connected changes, and
        // again when Paired changes while it is still connected. The value passed is built afresh,
        // so callbacks cannot alter it through devices_.
        notify(bluetoothDevice(properties));
    }
}

void BluezBluetooth::notify(const BluetoothDevice& device) {
    // A notification may unregister others, or itself.
    const auto current = registrations_;
    // A callback may also destroy this object, so self is tested before registrations_ is touched.
    const QPointer<BluezBluetooth> self(this);
    for (const auto& [registration, entry] : current) {
        // A connected device goes to the entries without an address, a disconnected one to those
        // with its address. The entry's address is tested for presence because two absent
        // optionals compare equal, which would send an addressless device's disconnection to
        // connect listeners.
        const bool sees =
            device.connected ? !entry.address : entry.address && entry.address == device.address;
        // Looked up in the live map, so an entry removed by an earlier callback of this round is
        // skipped; one added during the round waits for the next.
        if (self && sees && registrations_.contains(registration)) {
            entry.notification(registration, device);
        }
    }
}

} // namespace kestrune
