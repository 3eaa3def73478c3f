/*
 * Checks how NetworkManagerWiFiDetails merges two sources: NetworkManager, mocked on a private
 * bus, and a callback that stands for the kernel. A reading is answered at once with what is
 * known, while NetworkManager is asked in the background; networkNameChanged then tells that a new
 * reading will differ. Hence the usual order in the tests: set up the mock, start watching, attach
 * the spy, read once to set off the query, wait for the announcement and read again.
 */
#include "app/platform/WiFiDetails.h"

#include "support/PrivateSessionBus.h"
#include "support/WaitUntil.h"

#include <QDBusObjectPath>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace kestrune {
namespace {
namespace KESTRUNE_THIS_FILE {

// Waits for the count of announcements so far: a reading answered quickly announces before the
// call that asked for it returns, so waiting for the next one would miss it.
bool announcedAtLeast(const QSignalSpy& announced, qsizetype count) {
    return waitUntil([&] { return announced.count() >= count; });
}

const QString networkManager = QStringLiteral("org.freedesktop.NetworkManager");
const QString mockPath = QStringLiteral("/org/kestrune/Mock");
const QString mockInterface = QStringLiteral("org.freedesktop.DBus.Mock");
const QString wireless = QStringLiteral("org.freedesktop.NetworkManager.Device.Wireless");
const QString accessPoint = QStringLiteral("org.freedesktop.NetworkManager.AccessPoint");
// Given to the mock for its access points and expected back in the last two fields of
// AccessPointSecurity.
constexpr std::uint32_t psk = 0x100;

// NetworkManager from dbusmock's template, with one Wi-Fi device "wlan0" (bit rate 5400 kbit/s).
class NetworkManagerWiFiDetailsTest : public ::testing::Test {
protected:
    // Must run before addPoint() and activate(), which use the device path stored here. The mock
    // starts bare at its own path and loads the template afterwards, so the steering calls go to
    // mockPath.
    void startNetworkManager() {
        bus.startMock(networkManager, mockPath, QStringLiteral("org.kestrune.Mock"));
        call(mockPath, QStringLiteral("AddTemplate"),
             {QStringLiteral("networkmanager"), QVariant::fromValue(QVariantMap{})});
        device = call(mockPath, QStringLiteral("AddWiFiDevice"),
                      {QStringLiteral("wlan0dev"), QStringLiteral("wlan0"), 100u})
                     .toString();
    }

    // The address is in upper case, while the tests expect lower case, so the conversion is tested
    // too. The cast makes 80 travel as a D-Bus byte instead of an int.
    QString addPoint(const QString& name, const QString& ssid, std::uint32_t frequency) {
        return call(mockPath, QStringLiteral("AddAccessPoint"),
                    {device, name, ssid, QStringLiteral("A4:2B:B0:01:02:FF"), 2u, frequency, 54000u,
                     QVariant::fromValue(static_cast<uchar>(80)), psk})
            .toString();
    }

    // Pass add for the first activation, when the device does not have the property yet; later
    // ones must go through Set to be announced. The point "/" means that no access point is
    // active.
    void activate(const QString& point, bool add = false) {
        const QVariant path = QVariant::fromValue(QDBusObjectPath(point));
        if (add) {
            call(device, QStringLiteral("AddProperty"),
                 {wireless, QStringLiteral("ActiveAccessPoint"),
                  QVariant::fromValue(QDBusVariant(path))});
        } else {
            // Set announces the change; the mock's UpdateProperties cannot carry object paths.
            call(device, QStringLiteral("Set"),
                 {wireless, QStringLiteral("ActiveAccessPoint"),
                  QVariant::fromValue(QDBusVariant(path))},
                 QStringLiteral("org.freedesktop.DBus.Properties"));
        }
    }

    void update(const QString& path, const QString& interface, const QVariantMap& properties) {
        call(path, QStringLiteral("UpdateProperties"), {interface, properties});
    }

    // Gives the first argument of the reply, or an invalid QVariant if there is none. An error is
    // recorded as a failure without ending the test.
    QVariant call(const QString& path, const QString& method, const QVariantList& arguments,
                  const QString& interface = mockInterface) {
        QDBusMessage message =
            QDBusMessage::createMethodCall(networkManager, path, interface, method);
        message.setArguments(arguments);
        const QDBusMessage reply = bus.connection().call(message);
        EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
        return reply.arguments().value(0);
    }

    // The object is built directly in the caller's variable, which matters because a QObject can
    // be neither copied nor moved. The callback records which station it was asked for and knows
    // only "wlan0".
    NetworkManagerWiFiDetails details() {
        return NetworkManagerWiFiDetails(
            bus.connection(),
            [this](const std::string& name, const std::optional<std::string>& bssid) {
                kernelAsked.push_back(bssid);
                if (name != "wlan0") {
                    return std::optional<WiFiReading>();
                }
                return std::optional<WiFiReading>(kernel);
            });
    }

    PrivateSessionBus bus;
    QString device;
    // Name, frequency and bit rate differ from what the mock reports, so an expected value shows
    // which source it came from: 2437 is the kernel's frequency, 5180 the mock's.
    WiFiReading kernel{.interfaceName = "wlan0",
                       .ssid = "KernelName",
                       .bssid = "a4:2b:b0:01:02:ff",
                       .frequencyMHz = 2437,
                       .signalDBM = -61,
                       .noiseDBM = -95,
                       .bitrateMbps = 144.4};
    // One entry for each question to the kernel, with nullopt where no station was named.
    std::vector<std::optional<std::string>> kernelAsked;
};

TEST_F(NetworkManagerWiFiDetailsTest, NamesComeFromNetworkManagerAndTheSignalFromTheKernel) {
    startNetworkManager();
    activate(addPoint(QStringLiteral("home"), QStringLiteral("Home"), 5180), /*add=*/true);
    NetworkManagerWiFiDetails wifi(
        bus.connection(), [this](const std::string&, const std::optional<std::string>& bssid) {
            kernelAsked.push_back(bssid);
            return std::optional<WiFiReading>(kernel);
        });
    ASSERT_TRUE(wifi.startWatching());
    // Attached before the first reading, since the answer may be announced while that call is
    // still running.
    QSignalSpy announced(&wifi, &WiFiDetails::networkNameChanged);

    // The first reading answers at once from the kernel and asks NetworkManager meanwhile.
    EXPECT_EQ(wifi.reading("wlan0")->ssid, "KernelName");
    ASSERT_TRUE(announcedAtLeast(announced, 1));

    const auto reading = wifi.reading("wlan0");
    ASSERT_TRUE(reading);
    EXPECT_EQ(reading->ssid, "Home");
    EXPECT_EQ(reading->bssid, "a4:2b:b0:01:02:ff");
    EXPECT_EQ(reading->frequencyMHz, 5180u);
    EXPECT_EQ(reading->security, (AccessPointSecurity{1, psk, psk}));
    // The device's 5400 kbit/s divided by 1000. It replaces the kernel's 144.4, and the 54000
    // given for the access point is not used.
    EXPECT_EQ(reading->bitrateMbps, 5.4);
    EXPECT_EQ(reading->signalDBM, -61);
    EXPECT_EQ(reading->noiseDBM, -95);
    // The kernel is asked for the station of NetworkManager's access point.
    EXPECT_EQ(kernelAsked.back(), "a4:2b:b0:01:02:ff");
}

TEST_F(NetworkManagerWiFiDetailsTest, AnnouncesANewActivePointAndARenamedOne) {
    startNetworkManager();
    activate(addPoint(QStringLiteral("home"), QStringLiteral("Home"), 5180), /*add=*/true);
    // Only added here: the device stays on "home" until activate(cafe) below, so both the switch
    // and the later renaming happen while being watched.
    const QString cafe = addPoint(QStringLiteral("cafe"), QStringLiteral("Cafe"), 2412);
    NetworkManagerWiFiDetails wifi = details();
    ASSERT_TRUE(wifi.startWatching());
    QSignalSpy announced(&wifi, &WiFiDetails::networkNameChanged);
    wifi.reading("wlan0");
    ASSERT_TRUE(announcedAtLeast(announced, 1));

    activate(cafe);
    ASSERT_TRUE(announcedAtLeast(announced, 2));
    EXPECT_EQ(wifi.reading("wlan0")->ssid, "Cafe");
    EXPECT_EQ(wifi.reading("wlan0")->frequencyMHz, 2412u);

    // The name is sent as bytes, not as a string, because an SSID is a byte sequence in
    // NetworkManager's interface.
    update(cafe, accessPoint, {{QStringLiteral("Ssid"), QByteArray("Cafe 2")}});
    ASSERT_TRUE(announcedAtLeast(announced, 3));
    EXPECT_EQ(wifi.reading("wlan0")->ssid, "Cafe 2");

    // Leaving the network: no active point, the kernel's view alone.
    activate(QStringLiteral("/"));
    ASSERT_TRUE(announcedAtLeast(announced, 4));
    EXPECT_EQ(wifi.reading("wlan0")->ssid, "KernelName");
    // Security came from the access point alone and the kernel's reading has none, so a value here
    // would be left over from "Cafe 2".
    EXPECT_EQ(wifi.reading("wlan0")->security, std::nullopt);
}

TEST_F(NetworkManagerWiFiDetailsTest, AnEmptyNameFromNetworkManagerLeavesTheKernelsName) {
    startNetworkManager();
    activate(addPoint(QStringLiteral("hidden"), QString(), 5180), /*add=*/true);
    NetworkManagerWiFiDetails wifi = details();
    ASSERT_TRUE(wifi.startWatching());
    QSignalSpy announced(&wifi, &WiFiDetails::networkNameChanged);
    wifi.reading("wlan0");
    ASSERT_TRUE(announcedAtLeast(announced, 1));
    const auto reading = wifi.reading("wlan0");
    EXPECT_EQ(reading->ssid, "KernelName");
    // The sources are merged field by field: the empty name falls back to the kernel's, while the
    // frequency is still NetworkManager's 5180 and not 2437.
    EXPECT_EQ(reading->frequencyMHz, 5180u);
}

TEST_F(NetworkManagerWiFiDetailsTest, WithoutNetworkManagerTheKernelAloneAnswers) {
    NetworkManagerWiFiDetails wifi = details();
    wifi.startWatching();
    // Compares the whole reading, so without NetworkManager not one field of the kernel's answer
    // may be altered.
    EXPECT_EQ(wifi.reading("wlan0"), kernel);
    EXPECT_EQ(wifi.reading("eth0"), std::nullopt);
    // The failed lookups end before the details go.
    EXPECT_FALSE(bus.connection().interface()->isServiceRegistered(networkManager));
    // Runs what the finished lookups left queued for this thread while wifi still exists.
    QCoreApplication::processEvents();
}

TEST_F(NetworkManagerWiFiDetailsTest, NothingIsAnnouncedOnceStopped) {
    startNetworkManager();
    const QString home = addPoint(QStringLiteral("home"), QStringLiteral("Home"), 5180);
    activate(home, /*add=*/true);
    NetworkManagerWiFiDetails wifi = details();
    ASSERT_TRUE(wifi.startWatching());
    QSignalSpy announced(&wifi, &WiFiDetails::networkNameChanged);
    wifi.reading("wlan0");
    ASSERT_TRUE(announcedAtLeast(announced, 1));
    wifi.stopWatching();

    // Renames the very point that was being followed, a change that was announced in the earlier
    // test while watching.
    update(home, accessPoint, {{QStringLiteral("Ssid"), QByteArray("Renamed")}});
    // A call through the same bus after the change: the signal has arrived by then.
    call(mockPath, QStringLiteral("ClearCalls"), {});
    QCoreApplication::processEvents();
    EXPECT_EQ(announced.size(), 1);
    // Neither "Home" nor "Renamed": stopping also drops what was learned from NetworkManager, and
    // the kernel answers alone again.
    EXPECT_EQ(wifi.reading("wlan0")->ssid, "KernelName");
}

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune
