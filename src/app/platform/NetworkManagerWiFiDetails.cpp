/*
 * Answers what is known about a Wi-Fi interface by laying what NetworkManager reports over what
 * the kernel reports. A reading never waits: it uses what is cached and, for an interface not seen
 * before, starts a lookup whose results serve later readings. The lookup fills one cache of
 * devices and one of access points, joined by the path of the active point, and change signals
 * keep both current while watching lasts. Each change compares the network names before and after,
 * and a difference emits the signal. Stopping empties the caches and raises a generation number,
 * by which suspended lookups know to give up.
 */
#include "app/platform/WiFiDetails.h"

#include "core/platform/Nl80211.h"

#include <QCoroDBusPendingCall>
#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QPointer>

namespace kestrune {
namespace {

const QString service = QStringLiteral("org.freedesktop.NetworkManager");
const QString managerPath = QStringLiteral("/org/freedesktop/NetworkManager");
const QString managerInterface = QStringLiteral("org.freedesktop.NetworkManager");
const QString wirelessInterface = QStringLiteral("org.freedesktop.NetworkManager.Device.Wireless");
const QString pointInterface = QStringLiteral("org.freedesktop.NetworkManager.AccessPoint");
const QString propertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");
// The path a device gives while it has no active access point, since a D-Bus object path cannot be
// empty. It must never be fetched.
const QString noPoint = QStringLiteral("/");

// A NetworkManager that does not answer within this time is treated as absent.
constexpr int callTimeoutMilliseconds = 5000;

// The kernel reading used when the constructor is given none. Security stays unset here; reading()
// takes it from the access point.
std::optional<WiFiReading> fromNl80211(const std::string& interfaceName,
                                       const std::optional<std::string>& bssid) {
    const Nl80211::Reading kernel = Nl80211::read(interfaceName, bssid);
    if (!kernel.known) {
        return std::nullopt;
    }
    return WiFiReading{.interfaceName = interfaceName,
                       .ssid = kernel.ssid,
                       .bssid = kernel.bssid,
                       .frequencyMHz = kernel.frequencyMHz,
                       .signalDBM = kernel.signalDBM,
                       .noiseDBM = kernel.noiseDBM,
                       .bitrateMbps = kernel.bitrateMbps};
}

// A map inside a message arrives as a still encoded QDBusArgument, which qdbus_cast unpacks.
QVariantMap propertyMap(const QVariant& value) {
    return qdbus_cast<QVariantMap>(value);
}

// Keeps "not mentioned" apart from zero: a map without "Bitrate" gives nullopt, one with Bitrate 0
// gives 0. Partial updates depend on this to leave the other values alone.
std::optional<std::uint32_t> unsignedValue(const QVariantMap& properties, const char* name) {
    const QVariant value = properties.value(QString::fromLatin1(name));
    bool ok = false;
    const uint number = value.toUInt(&ok);
    if (!value.isValid() || !ok) {
        return std::nullopt;
    }
    return number;
}

QString objectPath(const QVariant& value) {
    return value.value<QDBusObjectPath>().path();
}

// One GetAll brings an object's properties on an interface in a single reply, so the values belong
// to the same moment.
QDBusMessage getAll(const QString& path, const QString& interface) {
    QDBusMessage call = QDBusMessage::createMethodCall(service, path, propertiesInterface,
                                                       QStringLiteral("GetAll"));
    call << interface;
    return call;
}

} // namespace

NetworkManagerWiFiDetails::NetworkManagerWiFiDetails(QDBusConnection bus,
                                                     KernelReading kernelReading, QObject* parent)
    : WiFiDetails(parent), bus_(std::move(bus)), kernelReading_(std::move(kernelReading)) {
    if (!kernelReading_) {
        kernelReading_ = &fromNl80211;
    }
}

// Stopping first keeps a repeated start from subscribing twice and makes the caches begin empty.
// The empty path matches every object of the service, so one subscription covers devices and
// access points alike. If the bus refuses it, reading() relies on the kernel alone.
bool NetworkManagerWiFiDetails::startWatching() {
    stopWatching();
    watching_ =
        bus_.connect(service, QString(), propertiesInterface, QStringLiteral("PropertiesChanged"),
                     this, SLOT(propertiesChanged(QDBusMessage)));
    return watching_;
}

void NetworkManagerWiFiDetails::stopWatching() {
    if (watching_) {
        bus_.disconnect(service, QString(), propertiesInterface,
                        QStringLiteral("PropertiesChanged"), this,
                        SLOT(propertiesChanged(QDBusMessage)));
    }
    watching_ = false;
    // Lookups and fetches suspended at a co_await compare this number when they resume; without
    // the step they would write old answers into the cleared caches.
    ++generation_;
    devices_.clear();
    lookingUp_.clear();
    points_.clear();
}

std::optional<WiFiReading> NetworkManagerWiFiDetails::reading(const std::string& interfaceName) {
    // Without announcements the cache would go stale: NetworkManager is used only while watched.
    const Device* device = nullptr;
    if (watching_) {
        const auto found = devices_.find(interfaceName);
        if (found != devices_.end()) {
            // The insertion succeeds only for the first request, so frequent readings do not pile
            // up calls for an interface whose lookup is still running.
            device = &found->second;
        } else if (lookingUp_.insert(interfaceName).second) {
            lookUp(interfaceName);
        }
    }
    const AccessPoint* point = nullptr;
    if (device) {
        const auto found = points_.find(device->activePoint);
        point = found == points_.end() ? nullptr : &found->second;
    }
    // The access point's address, when known, is handed to the kernel reading too.
    const std::optional<WiFiReading> kernel =
        kernelReading_(interfaceName, point ? point->bssid : std::nullopt);
    // Only when neither source knows the interface is there no reading; a device without a kernel
    // reading still yields one that starts with just the name.
    if (!device && !kernel) {
        return std::nullopt;
    }
    WiFiReading reading = kernel.value_or(WiFiReading{.interfaceName = interfaceName});
    if (point) {
        // An empty name from NetworkManager is no name: the kernel's may already be there.
        if (point->ssid && !point->ssid->empty()) {
            reading.ssid = point->ssid;
        }
        if (point->bssid) {
            reading.bssid = point->bssid;
        }
        if (point->frequencyMHz) {
            reading.frequencyMHz = point->frequencyMHz;
        }
        reading.security = point->security;
    }
    // NetworkManager counts in kbit/s: 866700 becomes 866.7 Mbit/s. A rate of 0 counts as unknown
    // and leaves the kernel's value standing.
    if (device && device->bitrateKbps && *device->bitrateKbps > 0) {
        reading.bitrateMbps = *device->bitrateKbps / 1000.0;
    }
    return reading;
}

// Finds the device behind an interface name, reads its wireless properties, then its active access
// point. The name is taken by value because the coroutine outlives the caller's string. After each
// co_await the object may be gone or watching may have restarted, so both are checked before any
// member is touched.
QCoro::Task<> NetworkManagerWiFiDetails::lookUp(std::string interfaceName) {
    QPointer<NetworkManagerWiFiDetails> self(this);
    const std::uint64_t generation = generation_;
    QDBusMessage call = QDBusMessage::createMethodCall(service, managerPath, managerInterface,
                                                       QStringLiteral("GetDeviceByIpIface"));
    call << QString::fromStdString(interfaceName);
    QDBusPendingCall pendingDevice = bus_.asyncCall(call, callTimeoutMilliseconds);
    const QDBusMessage deviceReply = co_await pendingDevice;
    if (!self || self->generation_ != generation) {
        co_return;
    }
    if (deviceReply.type() != QDBusMessage::ReplyMessage || deviceReply.arguments().isEmpty()) {
        // Asked again at a later reading.
        self->lookingUp_.erase(interfaceName);
        co_return;
    }
    const QString devicePath = objectPath(deviceReply.arguments().at(0));
    QDBusPendingCall pendingWireless =
        self->bus_.asyncCall(getAll(devicePath, wirelessInterface), callTimeoutMilliseconds);
    const QDBusMessage wirelessReply = co_await pendingWireless;
    if (!self || self->generation_ != generation) {
        co_return;
    }
    // The name stays in lookingUp_ here, so the interface is not asked about again until the
    // caches are cleared.
    if (wirelessReply.type() != QDBusMessage::ReplyMessage || wirelessReply.arguments().isEmpty()) {
        // Not a Wi-Fi device to NetworkManager; the kernel alone describes it.
        co_return;
    }
    const QVariantMap properties = propertyMap(wirelessReply.arguments().at(0));
    Device device{devicePath, noPoint, unsignedValue(properties, "Bitrate")};
    if (properties.contains(QStringLiteral("ActiveAccessPoint"))) {
        device.activePoint = objectPath(properties.value(QStringLiteral("ActiveAccessPoint")));
    }
    // Taken before the device is stored, so that its appearance counts as a change.
    const auto before = self->names();
    // Stored before the point is fetched: signals arriving meanwhile can already update the
    // device, and readings can already use its bitrate.
    self->devices_[interfaceName] = device;
    if (device.activePoint != noPoint && !self->points_.contains(device.activePoint)) {
        QCoro::Task<> fetch = self->fetchPoint(device.activePoint);
        co_await fetch;
        if (!self || self->generation_ != generation) {
            co_return;
        }
    }
    self->announceIfNamesChanged(before);
}

// Reads an access point into the cache. A failed call stores nothing, so the point can be fetched
// again later. Callers must check the object and the generation themselves afterwards, as this
// returns quietly in either case.
QCoro::Task<> NetworkManagerWiFiDetails::fetchPoint(QString path) {
    QPointer<NetworkManagerWiFiDetails> self(this);
    const std::uint64_t generation = generation_;
    QDBusPendingCall pending =
        bus_.asyncCall(getAll(path, pointInterface), callTimeoutMilliseconds);
    const QDBusMessage reply = co_await pending;
    if (!self || self->generation_ != generation || reply.type() != QDBusMessage::ReplyMessage ||
        reply.arguments().isEmpty()) {
        co_return;
    }
    self->applyPoint(path, propertyMap(reply.arguments().at(0)));
}

// Merges properties into the cached point, creating it if needed. Only those present overwrite, so
// the same code serves a full GetAll reply and the partial map of a change signal.
void NetworkManagerWiFiDetails::applyPoint(const QString& path, const QVariantMap& properties) {
    AccessPoint& point = points_[path];
    if (properties.contains(QStringLiteral("Ssid"))) {
        // Kept as raw bytes, because a network name need not be valid text in any encoding.
        const QByteArray ssid = properties.value(QStringLiteral("Ssid")).toByteArray();
        point.ssid = ssid.toStdString();
    }
    if (properties.contains(QStringLiteral("HwAddress"))) {
        point.bssid =
            properties.value(QStringLiteral("HwAddress")).toString().toLower().toStdString();
    }
    if (auto frequency = unsignedValue(properties, "Frequency")) {
        point.frequencyMHz = frequency;
    }
    const auto flags = unsignedValue(properties, "Flags");
    const auto wpa = unsignedValue(properties, "WpaFlags");
    const auto rsn = unsignedValue(properties, "RsnFlags");
    if (flags || wpa || rsn) {
        // Starts from the flags already known: a change that carries only RsnFlags keeps the
        // earlier Flags and WpaFlags. Flags not yet reported keep their default.
        AccessPointSecurity security = point.security.value_or(AccessPointSecurity{});
        security.flags = flags.value_or(security.flags);
        security.wpaFlags = wpa.value_or(security.wpaFlags);
        security.rsnFlags = rsn.value_or(security.rsnFlags);
        point.security = security;
    }
}

// A snapshot for comparison. A device whose point is unknown is listed with nullopt, which differs
// from not being listed at all, so a newly found device counts as a change even without a name.
std::map<std::string, std::optional<std::string>> NetworkManagerWiFiDetails::names() const {
    std::map<std::string, std::optional<std::string>> names;
    for (const auto& [interfaceName, device] : devices_) {
        const auto point = points_.find(device.activePoint);
        names[interfaceName] = point == points_.end() ? std::nullopt : point->second.ssid;
    }
    return names;
}

void NetworkManagerWiFiDetails::announceIfNamesChanged(
    const std::map<std::string, std::optional<std::string>>& before) {
    if (watching_ && names() != before) {
        emit networkNameChanged();
    }
}

// Applies a change signal to the cached device or point it came from. The first argument names the
// interface, the second holds the changed values.
void NetworkManagerWiFiDetails::propertiesChanged(const QDBusMessage& message) {
    const QList<QVariant> arguments = message.arguments();
    if (!watching_ || arguments.size() < 2) {
        return;
    }
    const QString interface = arguments.at(0).toString();
    const QVariantMap changed = propertyMap(arguments.at(1));
    const auto before = names();
    if (interface == wirelessInterface) {
        for (auto& [interfaceName, device] : devices_) {
            if (device.path != message.path()) {
                continue;
            }
            if (auto bitrate = unsignedValue(changed, "Bitrate")) {
                device.bitrateKbps = bitrate;
            }
            if (changed.contains(QStringLiteral("ActiveAccessPoint"))) {
                device.activePoint = objectPath(changed.value(QStringLiteral("ActiveAccessPoint")));
                if (device.activePoint != noPoint && !points_.contains(device.activePoint)) {
                    // Announced once the point's name is known.
                    [](QPointer<NetworkManagerWiFiDetails> self, QString path,
                       std::map<std::string, std::optional<std::string>> before,
                       std::uint64_t generation) -> QCoro::Task<> {
                        // The lambda captures nothing because its closure is destroyed once the
                        // coroutine first suspends; parameters are copied into the coroutine's
                        // frame and stay valid.
                        QCoro::Task<> fetch = self->fetchPoint(path);
                        co_await fetch;
                        if (self && self->generation_ == generation) {
                            self->announceIfNamesChanged(before);
                        }
                    }(this, device.activePoint, before, generation_);
                    // Leaving here skips the comparison below, which would announce the new point
                    // while its name is still missing.
                    return;
                }
            }
        }
    } else if (interface == pointInterface && points_.contains(message.path())) {
        // Changes of a point that is not cached are dropped; fetchPoint reads it whole if a device
        // turns to it.
        applyPoint(message.path(), changed);
    }
    // Changes of other values, such as the bitrate, leave the names equal and emit nothing.
    announceIfNamesChanged(before);
}

} // namespace kestrune
