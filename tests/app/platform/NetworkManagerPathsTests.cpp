/*
 * Checks how NetworkManager's state becomes a NetworkPath, first as a plain mapping and then live
 * over a private bus. The table test passes readings straight to networkPath(). The fixture tests
 * build devices and active connections in a dbusmock template, start a monitor and wait until the
 * latest path it delivered equals the expected one. The delivery handler and the test share the
 * list of paths under a mutex, so the handler may run on another thread.
 */
#include "app/platform/NetworkManagerPaths.h"

#include "support/PrivateSessionBus.h"

#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QTest>

#include <gtest/gtest.h>

#include <mutex>
#include <optional>
#include <vector>

namespace kestrune {
namespace {
namespace KESTRUNE_THIS_FILE {

using Status = NetworkPath::Status;
using Type = NetworkPath::InterfaceType;

const QString nm = QStringLiteral("org.freedesktop.NetworkManager");
// Calls that steer the template as a whole go to this path, while the manager's own properties are
// set at managerPath.
const QString mockPath = QStringLiteral("/org/freedesktop");
const QString managerPath = QStringLiteral("/org/freedesktop/NetworkManager");
const QString managerInterface = QStringLiteral("org.freedesktop.NetworkManager");
const QString activeInterface = QStringLiteral("org.freedesktop.NetworkManager.Connection.Active");
const QString deviceInterface = QStringLiteral("org.freedesktop.NetworkManager.Device");
const QString mockInterface = QStringLiteral("org.freedesktop.DBus.Mock");
const QString propertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");

constexpr int waitMilliseconds = 10000;

TEST(NetworkManagerPathTest, MapsStatesDevicesAndMetering) {
    struct Case {
        const char* what;
        NetworkManagerReading reading;
        NetworkPath expected;
    };
    // Each reading holds the state, the device types and the metering, if known. States 50 to 70
    // give satisfied, 40 gives requiresConnection and 30 or lower gives unsatisfied. Metering 1
    // and 3 make the path expensive; 0, 2, 4 and none do not. {70, {32, 13}, nullopt} thus gives a
    // satisfied path over loopback and other, in the order of the devices. Rows that leave out the
    // last member of the expected path take its default.
    const Case cases[] = {
        {"connected globally", {70, {1}, std::nullopt}, {Status::satisfied, {Type::wiredEthernet}}},
        {"connected to the site", {60, {2}, 2}, {Status::satisfied, {Type::wifi}}},
        {"connected locally", {50, {8}, 4}, {Status::satisfied, {Type::cellular}}},
        {"connecting", {40, {2}, std::nullopt}, {Status::requiresConnection, {Type::wifi}}},
        {"disconnecting", {30, {}, std::nullopt}, {Status::unsatisfied, {}}},
        {"disconnected", {20, {}, std::nullopt}, {Status::unsatisfied, {}}},
        {"asleep", {10, {}, std::nullopt}, {Status::unsatisfied, {}}},
        {"unknown", {0, {}, std::nullopt}, {Status::unsatisfied, {}}},
        {"loopback and a bridge",
         {70, {32, 13}, std::nullopt},
         {Status::satisfied, {Type::loopback, Type::other}}},
        {"metered", {70, {8}, 1}, {Status::satisfied, {Type::cellular}, true}},
        {"probably metered", {70, {2}, 3}, {Status::satisfied, {Type::wifi}, true}},
        {"metering unknown", {70, {2}, 0}, {Status::satisfied, {Type::wifi}, false}},
    };
    for (const Case& c : cases) {
        // Names the row in the failure message, and the loop goes on to the remaining rows.
        EXPECT_EQ(networkPath(c.reading), c.expected) << c.what;
    }
}

// A path monitor on a private bus, with the paths it delivered.
class NetworkManagerPathsTest : public ::testing::Test {
protected:
    void startNetworkManager() { bus.startTemplate(QStringLiteral("networkmanager"), nm); }

    void startMonitor() {
        monitor = paths.makeMonitor();
        monitor->start([this](const NetworkPath& path) {
            const std::lock_guard lock(mutex);
            delivered.push_back(path);
        });
    }

    // Returns a copy taken under the lock. Before the first delivery it is nullopt, which compares
    // unequal to every path.
    std::optional<NetworkPath> last() {
        const std::lock_guard lock(mutex);
        if (delivered.empty()) {
            return std::nullopt;
        }
        return delivered.back();
    }

    // Looks only at the newest path, so intermediate ones are accepted on the way, as when a
    // change reaches the monitor in several steps.
    void expectPath(const NetworkPath& expected) {
        const bool arrived = QTest::qWaitFor([&] { return last() == expected; }, waitMilliseconds);
        EXPECT_TRUE(arrived);
    }

    QDBusMessage call(const QString& path, const QString& interface, const QString& method,
                      const QVariantList& arguments) {
        QDBusMessage message = QDBusMessage::createMethodCall(nm, path, interface, method);
        message.setArguments(arguments);
        const QDBusMessage reply = bus.connection().call(message);
        EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
        return reply;
    }

    // Gives the object path of the new device, which activate() needs, or an empty string after a
    // failed call. The given method decides the kind of device.
    QString addDevice(const QString& method, const QString& name) {
        return call(mockPath, mockInterface, method, {name, name, 100})
            .arguments()
            .value(0)
            .toString();
    }

    // For a property that the object already has; addProperty() below is for one that the mock has
    // yet to learn. Both take the value as a D-Bus variant, hence the double wrapping.
    void setProperty(const QString& path, const QString& interface, const QString& name,
                     const QVariant& value) {
        call(path, propertiesInterface, QStringLiteral("Set"),
             {interface, name, QVariant::fromValue(QDBusVariant(value))});
    }

    void addProperty(const QString& path, const QString& interface, const QString& name,
                     const QVariant& value) {
        call(path, mockInterface, QStringLiteral("AddProperty"),
             {interface, name, QVariant::fromValue(QDBusVariant(value))});
    }

    // An active connection over the given devices in the given state (2: activated), listed by
    // the manager.
    QString activate(const QString& name, const QStringList& devices, uint state = 2) {
        const QString path =
            QStringLiteral("/org/freedesktop/NetworkManager/ActiveConnection/") + name;
        // The paths must be typed as object paths: a QStringList would go out as an array of
        // strings.
        QList<QDBusObjectPath> objects;
        for (const QString& device : devices) {
            objects.push_back(QDBusObjectPath(device));
        }
        QVariantMap properties{{QStringLiteral("Devices"), QVariant::fromValue(objects)},
                               {QStringLiteral("State"), QVariant::fromValue(state)}};
        // The object is created before the manager lists it, so whoever follows the new entry
        // finds its properties in place.
        call(mockPath, mockInterface, QStringLiteral("AddObject"),
             {path, activeInterface, properties, QVariant::fromValue(QList<QVariant>())});
        // Set replaces the whole list, so the earlier connections are kept here and sent again:
        // activating "1" after "0" sends both paths.
        active.push_back(QDBusObjectPath(path));
        setProperty(managerPath, managerInterface, QStringLiteral("ActiveConnections"),
                    QVariant::fromValue(active));
        return path;
    }

    void setState(uint state) {
        call(mockPath, mockInterface, QStringLiteral("SetGlobalConnectionState"), {state});
    }

    // Must stay declared before paths, whose initializer takes its connection.
    PrivateSessionBus bus;
    NetworkManagerPaths paths{bus.connection()};
    std::unique_ptr<NetworkPathMonitor> monitor;
    QList<QDBusObjectPath> active;
    // Guards delivered, which the monitor's handler appends to and the tests read.
    std::mutex mutex;
    std::vector<NetworkPath> delivered;
};

TEST_F(NetworkManagerPathsTest, FollowsTheDevicesOfActiveConnectionsAndTheState) {
    startNetworkManager();
    const QString ethernet = addDevice(QStringLiteral("AddEthernetDevice"), QStringLiteral("eth0"));
    const QString wifi = addDevice(QStringLiteral("AddWiFiDevice"), QStringLiteral("wlan0"));
    // This connection is there before the monitor starts and tests the first reading; the next one
    // is added while it runs and tests the following of changes.
    activate(QStringLiteral("0"), {ethernet});
    startMonitor();
    expectPath({Status::satisfied, {Type::wiredEthernet}});

    activate(QStringLiteral("1"), {wifi});
    expectPath({Status::satisfied, {Type::wiredEthernet, Type::wifi}});

    // The state alone changes the status. The interfaces stay in the path even when it is
    // unsatisfied, because the connections are still listed as activated.
    setState(40);
    expectPath({Status::requiresConnection, {Type::wiredEthernet, Type::wifi}});
    setState(20);
    expectPath({Status::unsatisfied, {Type::wiredEthernet, Type::wifi}});
}

TEST_F(NetworkManagerPathsTest, OnlyActivatedConnectionsArePartOfThePath) {
    startNetworkManager();
    const QString ethernet = addDevice(QStringLiteral("AddEthernetDevice"), QStringLiteral("eth0"));
    const QString wifi = addDevice(QStringLiteral("AddWiFiDevice"), QStringLiteral("wlan0"));
    activate(QStringLiteral("0"), {ethernet});
    // In state 1 the connection is listed by the manager but not activated, so its Wi-Fi must not
    // show up in the path yet.
    const QString joining = activate(QStringLiteral("1"), {wifi}, 1);
    startMonitor();
    expectPath({Status::satisfied, {Type::wiredEthernet}});

    // Changes only the connection's own object, not the manager's list, so the monitor has to
    // follow the state of each listed connection.
    setProperty(joining, activeInterface, QStringLiteral("State"), QVariant::fromValue(2u));
    expectPath({Status::satisfied, {Type::wiredEthernet, Type::wifi}});
    setProperty(joining, activeInterface, QStringLiteral("State"), QVariant::fromValue(3u));
    expectPath({Status::satisfied, {Type::wiredEthernet}});
}

TEST_F(NetworkManagerPathsTest, AMeteredPrimaryDeviceMakesThePathExpensive) {
    startNetworkManager();
    const QString wifi = addDevice(QStringLiteral("AddWiFiDevice"), QStringLiteral("wlan0"));
    addProperty(wifi, deviceInterface, QStringLiteral("Metered"), QVariant::fromValue(1u));
    const QString connection = activate(QStringLiteral("0"), {wifi});
    // The path "/" stands for no object in D-Bus. With no primary connection, the metered device
    // must not make the path expensive, although its connection is active.
    addProperty(managerPath, managerInterface, QStringLiteral("PrimaryConnection"),
                QVariant::fromValue(QDBusObjectPath(QStringLiteral("/"))));
    startMonitor();
    expectPath({Status::satisfied, {Type::wifi}, false});

    // From here the monitor can go from the primary connection to its device and find Metered at
    // 1. Nothing else changes, so the flag can only come from this.
    setProperty(managerPath, managerInterface, QStringLiteral("PrimaryConnection"),
                QVariant::fromValue(QDBusObjectPath(connection)));
    expectPath({Status::satisfied, {Type::wifi}, true});
}

TEST_F(NetworkManagerPathsTest, DeliversNothingUntilNetworkManagerAppears) {
    startMonitor();
    EXPECT_FALSE(last());
    // The service appears after the monitor has started. The template has no active connections
    // yet, hence a satisfied path without interfaces.
    startNetworkManager();
    expectPath({Status::satisfied, {}});
}

TEST_F(NetworkManagerPathsTest, ACancelledMonitorDeliversNoMore) {
    startNetworkManager();
    startMonitor();
    expectPath({Status::satisfied, {}});
    monitor->cancel();
    // Sent after the cancelling and different from the last delivered state, so a monitor that
    // still listened would have a new path to deliver.
    setState(20);
    // The lambda confines the lock to this one read; held any longer, it would block a handler
    // that wants to append.
    const std::size_t count = [&] {
        const std::lock_guard lock(mutex);
        return delivered.size();
    }();
    // A fresh monitor sees the change; the cancelled one stayed silent meanwhile.
    std::vector<NetworkPath> fresh;
    std::mutex freshMutex;
    auto second = paths.makeMonitor();
    second->start([&](const NetworkPath& path) {
        const std::lock_guard lock(freshMutex);
        fresh.push_back(path);
    });
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            const std::lock_guard lock(freshMutex);
            return !fresh.empty();
        },
        waitMilliseconds));
    // Runs what is still posted to this thread, so that a late delivery by the cancelled monitor
    // would be in the count below.
    QCoreApplication::sendPostedEvents();
    const std::lock_guard lock(mutex);
    EXPECT_EQ(delivered.size(), count);
    EXPECT_EQ(fresh.front().status, Status::unsatisfied);
}

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune
