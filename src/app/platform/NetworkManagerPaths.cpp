/*
 * Reads NetworkManager's state over D-Bus, reduces it to a NetworkPath and hands that to a handler
 * through an executor. A relevant change signal, or the service appearing on the bus, starts
 * read(), which awaits readManager(), translates the result with networkPath() and passes it to
 * deliver(), where repeats are dropped. The reading flags and delivered_ stay on the monitor's own
 * thread; handler_ is shared with the queued deliveries and guarded by mutex_. Deliveries run
 * between start() and cancel(), which the destructor also calls.
 */
#include "app/platform/NetworkManagerPaths.h"

#include "app/platform/NetworkManagerPathMonitor.h"

#include <QCoroDBusPendingCall>
#include <QCoroTask>
#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QObject>
#include <QPointer>

#include <mutex>

namespace kestrune {
namespace {

const QString service = QStringLiteral("org.freedesktop.NetworkManager");
const QString managerPath = QStringLiteral("/org/freedesktop/NetworkManager");
const QString managerInterface = QStringLiteral("org.freedesktop.NetworkManager");
const QString activeInterface = QStringLiteral("org.freedesktop.NetworkManager.Connection.Active");
const QString deviceInterface = QStringLiteral("org.freedesktop.NetworkManager.Device");
const QString propertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");

// NetworkManager answers at once when it runs; this only bounds a hung bus.
constexpr int callTimeoutMilliseconds = 5000;

constexpr std::uint32_t stateConnecting = 40;
constexpr std::uint32_t stateConnectedLocal = 50;
constexpr std::uint32_t stateConnectedGlobal = 70;
// NM_ACTIVE_CONNECTION_STATE_ACTIVATED: a connection still activating or already deactivating
// carries no traffic yet or any more.
constexpr std::uint32_t activeConnectionActivated = 2;
constexpr std::uint32_t deviceEthernet = 1;
constexpr std::uint32_t deviceWifi = 2;
constexpr std::uint32_t deviceModem = 8;
constexpr std::uint32_t deviceLoopback = 32;
constexpr std::uint32_t meteredYes = 1;
constexpr std::uint32_t meteredGuessYes = 3;

// Takes its arguments by value because the coroutine is suspended during the call and references
// could dangle by then. An error reply, a timeout included, gives nothing.
QCoro::Task<std::optional<QVariant>> property(QDBusConnection bus, QString path, QString interface,
                                              QString name) {
    QDBusMessage call =
        QDBusMessage::createMethodCall(service, path, propertiesInterface, QStringLiteral("Get"));
    call << interface << name;
    QDBusPendingCall pending = bus.asyncCall(call, callTimeoutMilliseconds);
    const QDBusMessage reply = co_await pending;
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        co_return std::nullopt;
    }
    // Get wraps the property in a D-Bus variant, so the value has to be unpacked from QDBusVariant
    // first.
    co_return reply.arguments().at(0).value<QDBusVariant>().variant();
}

// Accepts an unsigned 32-bit value only; another type counts as no answer instead of being
// converted to some number.
std::optional<std::uint32_t> number(const std::optional<QVariant>& value) {
    if (!value || value->metaType() != QMetaType::fromType<uint>()) {
        return std::nullopt;
    }
    return value->toUInt();
}

// Makes a list of either shape: PrimaryConnection is a single path, ActiveConnections and Devices
// are arrays. No answer gives an empty list, so the loops over it do nothing.
QList<QDBusObjectPath> paths(const std::optional<QVariant>& value) {
    if (!value) {
        return {};
    }
    if (value->metaType() == QMetaType::fromType<QDBusObjectPath>()) {
        return {value->value<QDBusObjectPath>()};
    }
    return qdbus_cast<QList<QDBusObjectPath>>(*value);
}

// The whole reading, or nothing when NetworkManager does not answer. Touches no object: the
// monitor that asked may be gone when it ends.
QCoro::Task<std::optional<NetworkManagerReading>> readManager(QDBusConnection bus) {
    QCoro::Task<std::optional<QVariant>> stateRead =
        property(bus, managerPath, managerInterface, QStringLiteral("State"));
    const std::optional<std::uint32_t> state = number(co_await stateRead);
    // State alone is indispensable. If a later property fails, the reading goes on with that part
    // left out.
    if (!state) {
        co_return std::nullopt;
    }
    NetworkManagerReading reading;
    reading.state = *state;
    QCoro::Task<std::optional<QVariant>> activeRead =
        property(bus, managerPath, managerInterface, QStringLiteral("ActiveConnections"));
    // The properties are fetched one after another, not as one snapshot; a change announced
    // meanwhile makes read() start another round.
    const std::optional<QVariant> active = co_await activeRead;
    QCoro::Task<std::optional<QVariant>> primaryRead =
        property(bus, managerPath, managerInterface, QStringLiteral("PrimaryConnection"));
    const QList<QDBusObjectPath> primary = paths(co_await primaryRead);
    for (const QDBusObjectPath& connection : paths(active)) {
        QCoro::Task<std::optional<QVariant>> connectionStateRead =
            property(bus, connection.path(), activeInterface, QStringLiteral("State"));
        // An empty optional differs from every number, so a connection that vanished since the
        // list was read is skipped here too.
        if (number(co_await connectionStateRead) != activeConnectionActivated) {
            continue;
        }
        QCoro::Task<std::optional<QVariant>> devicesRead =
            property(bus, connection.path(), activeInterface, QStringLiteral("Devices"));
        const QList<QDBusObjectPath> devices = paths(co_await devicesRead);
        const bool isPrimary = primary.contains(connection);
        for (const QDBusObjectPath& device : devices) {
            QCoro::Task<std::optional<QVariant>> typeRead =
                property(bus, device.path(), deviceInterface, QStringLiteral("DeviceType"));
            if (const auto type = number(co_await typeRead)) {
                reading.deviceTypes.push_back(*type);
            }
            // The first device of the primary connection that gives a value decides; after a
            // failed read the next device is asked.
            if (isPrimary && !reading.primaryMetered) {
                QCoro::Task<std::optional<QVariant>> meteredRead =
                    property(bus, device.path(), deviceInterface, QStringLiteral("Metered"));
                reading.primaryMetered = number(co_await meteredRead);
            }
        }
    }
    co_return reading;
}

} // namespace

NetworkPath networkPath(const NetworkManagerReading& reading) {
    NetworkPath path;
    // States 50 to 70 count as connected, so 60 does as well, and 40 becomes requiresConnection.
    // Other states leave the status NetworkPath starts with.
    if (reading.state >= stateConnectedLocal && reading.state <= stateConnectedGlobal) {
        path.status = NetworkPath::Status::satisfied;
    } else if (reading.state == stateConnecting) {
        path.status = NetworkPath::Status::requiresConnection;
    }
    for (const std::uint32_t type : reading.deviceTypes) {
        switch (type) {
        case deviceEthernet:
            path.interfaceTypes.insert(NetworkPath::InterfaceType::wiredEthernet);
            break;
        case deviceWifi:
            path.interfaceTypes.insert(NetworkPath::InterfaceType::wifi);
            break;
        case deviceModem:
            path.interfaceTypes.insert(NetworkPath::InterfaceType::cellular);
            break;
        case deviceLoopback:
            path.interfaceTypes.insert(NetworkPath::InterfaceType::loopback);
            break;
        default:
            path.interfaceTypes.insert(NetworkPath::InterfaceType::other);
            break;
        }
    }
    // An empty optional equals neither constant, so an unknown value is not expensive: 1 and 3
    // give true, while 0, 2 or no value give false.
    path.expensive =
        reading.primaryMetered == meteredYes || reading.primaryMetered == meteredGuessYes;
    return path;
}

NetworkManagerPathMonitor::NetworkManagerPathMonitor(QDBusConnection bus) : bus_(std::move(bus)) {}

NetworkManagerPathMonitor::~NetworkManagerPathMonitor() {
    cancel();
}

void NetworkManagerPathMonitor::start(Handler handler) {
    {
        // The handler is in place before the first reading starts, so that its delivery finds one.
        const std::lock_guard lock(mutex_);
        handler_ = std::move(handler);
    }
    // Real NetworkManager announces on the standard interface, older ones and their stand-ins on
    // their own.
    bus_.connect(service, QString(), propertiesInterface, QStringLiteral("PropertiesChanged"), this,
                 SLOT(propertiesChanged(QDBusMessage)));
    bus_.connect(service, managerPath, managerInterface, QStringLiteral("PropertiesChanged"), this,
                 SLOT(propertiesChanged(QDBusMessage)));
    // The empty path matches every object, as active connections come and go under paths not known
    // in advance.
    bus_.connect(service, QString(), activeInterface, QStringLiteral("PropertiesChanged"), this,
                 SLOT(propertiesChanged(QDBusMessage)));
    // Covers a NetworkManager that starts or restarts later: its registration triggers a reading.
    auto* watcher =
        new QDBusServiceWatcher(service, bus_, QDBusServiceWatcher::WatchForRegistration, this);
    connect(watcher, &QDBusServiceWatcher::serviceRegistered, this, [this] { read(); });
    // Not awaited: the coroutine runs up to its first suspension and goes on by itself when the
    // reply comes.
    read();
}

void NetworkManagerPathMonitor::cancel() {
    // Deliveries hold the same mutex while the handler runs, so this waits for a running one, and
    // once it returns the old handler is not called again. The handler must not call start() or
    // cancel() itself, as the mutex is not recursive.
    const std::lock_guard lock(mutex_);
    handler_ = nullptr;
}

void NetworkManagerPathMonitor::propertiesChanged(const QDBusMessage& message) {
    // Access points and other objects announce often (signal strength) and change no path.
    const QString changed = message.interface() == propertiesInterface
                                ? message.arguments().value(0).toString()
                                : message.interface();
    // The changed interface is the first argument of the standard signal, but the signal's own
    // interface in the older form; both are compared here.
    if (changed == managerInterface || changed == activeInterface || changed == deviceInterface) {
        read();
    }
}

QCoro::Task<> NetworkManagerPathMonitor::read() {
    // However many changes arrive during a reading, they add up to one further round: three
    // signals set the same flag.
    if (reading_) {
        readAgain_ = true;
        co_return;
    }
    reading_ = true;
    // The monitor may be destroyed while the reply is awaited; the pointer is then null and the
    // coroutine ends without touching a member.
    QPointer<NetworkManagerPathMonitor> self(this);
    do {
        // Cleared before the fetch, not after it, so that a change arriving during the fetch is
        // not lost.
        readAgain_ = false;
        QCoro::Task<std::optional<NetworkManagerReading>> fetch = readManager(bus_);
        const std::optional<NetworkManagerReading> reading = co_await fetch;
        if (!self) {
            co_return;
        }
        // Without an answer nothing is delivered, and the path delivered last stands.
        if (reading) {
            deliver(networkPath(*reading));
        }
    } while (readAgain_);
    reading_ = false;
}

void NetworkManagerPathMonitor::deliver(const NetworkPath& path) {
    // delivered_ is empty at first and equals no path, so the first one always goes out.
    if (delivered_ == path) {
        return;
    }
    delivered_ = path;
    // The path is copied into the task. Whether a handler exists is checked when the task runs, so
    // deliveries still queued at cancel() do nothing.
    executor_.run([this, path] {
        const std::lock_guard lock(mutex_);
        if (handler_) {
            handler_(path);
        }
    });
}

NetworkManagerPaths::NetworkManagerPaths(QDBusConnection bus) : bus_(std::move(bus)) {}

// Each monitor gets a copy of the QDBusConnection, which refers to the same underlying connection,
// but makes its own subscriptions on it.
std::unique_ptr<NetworkPathMonitor> NetworkManagerPaths::makeMonitor() {
    return std::make_unique<NetworkManagerPathMonitor>(bus_);
}

} // namespace kestrune
