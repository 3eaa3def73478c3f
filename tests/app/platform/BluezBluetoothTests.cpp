/*
 * Runs BluezBluetooth against a mock BlueZ service on a private session bus, so neither real
 * hardware nor the system's own Bluetooth service is involved. Tests change the mock through
 * blocking D-Bus calls, while the backend learns of the changes from the event loop. That is why
 * nearly every step is followed by a wait that keeps the loop running until the expected state or
 * callback arrives. The order of starting the service and making the backend is itself under test.
 */
#include "app/platform/BluezBluetooth.h"

#include "support/PrivateSessionBus.h"

#include <QDBusVariant>
#include <QTest>

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace kestrune {
namespace {
namespace KESTRUNE_THIS_FILE {

const QString bluez = QStringLiteral("org.bluez");
const QString mockInterface = QStringLiteral("org.bluez.Mock");
const QString propertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");
const QString adapterPath = QStringLiteral("/org/bluez/hci0");
const QString headsetAddress = QStringLiteral("00:11:22:33:44:55");
// The device path is the adapter's path plus the address with underscores for colons; it must be
// kept in step with headsetAddress.
const QString headsetPath = QStringLiteral("/org/bluez/hci0/dev_00_11_22_33_44_55");

// An upper limit only: the waits return as soon as their condition holds.
constexpr int waitMilliseconds = 10000;

TEST(BluezDeviceTest, ReadsTheDeviceProperties) {
    struct Case {
        const char* what;
        QVariantMap properties;
        BluetoothDevice expected;
    };
    const QString address = QStringLiteral("AA:BB:CC:DD:EE:FF");
    // An alias that merely repeats the address counts as no name, whatever its case or separators.
    // Without an alias the name property is used. Missing flags read as false, and so does a flag
    // of the wrong type: a plain QVariant conversion would turn "yes" into true, so the type has
    // to be checked.
    const Case cases[] = {
        {"a paired, connected headset",
         {{"Address", address},
          {"Alias", QStringLiteral("Headset")},
          {"Paired", true},
          {"Connected", true},
          {"Class", QVariant::fromValue(0x240404u)}},
         {"AA:BB:CC:DD:EE:FF", "Headset", true, true, 0x240404u}},
        {"an alias made of the address",
         {{"Address", address}, {"Alias", "AA-BB-CC-DD-EE-FF"}},
         {"AA:BB:CC:DD:EE:FF", std::nullopt, false, false, std::nullopt}},
        {"an alias repeating the address in lower case",
         {{"Address", address}, {"Alias", "aa:bb:cc:dd:ee:ff"}},
         {"AA:BB:CC:DD:EE:FF", std::nullopt, false, false, std::nullopt}},
        {"no alias but a name",
         {{"Address", address}, {"Name", "Keys"}},
         {"AA:BB:CC:DD:EE:FF", "Keys", false, false, std::nullopt}},
        {"no address, flags of the wrong type",
         {{"Alias", "Pen"}, {"Paired", "yes"}},
         {std::nullopt, "Pen", false, false, std::nullopt}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(bluetoothDevice(c.properties), c.expected) << c.what;
    }
}

// BlueZ on a private bus, one central and what the registrations were told.
class BluezBluetoothTest : public ::testing::Test {
protected:
    void startBluez() { bus.startTemplate(QStringLiteral("bluez5"), bluez); }

    // Connecting after makeCentral misses nothing, because a central announces its first state
    // later, from the event loop.
    void makeBackend() {
        bluetooth = std::make_unique<BluezBluetooth>(bus.connection());
        central = bluetooth->makeCentral();
        QObject::connect(central.get(), &BluetoothCentral::stateChanged,
                         [this] { states.push_back(central->state()); });
    }

    void expectRadio(BluetoothRadioState state) {
        // Looks at the latest announcement only, so states passed through on the way do not
        // matter. It also succeeds at once if that state was the last one announced. In the
        // failure message, -1 means that nothing was announced at all.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !states.empty() && states.back() == state; },
                                    waitMilliseconds))
            << static_cast<int>(states.empty() ? -1 : static_cast<int>(states.back()));
        EXPECT_EQ(central->state(), state);
    }

    QDBusMessage call(const QString& path, const QString& interface, const QString& method,
                      const QVariantList& arguments) {
        QDBusMessage message = QDBusMessage::createMethodCall(bluez, path, interface, method);
        message.setArguments(arguments);
        // Blocks until the mock has replied, so its state has changed on return, but the backend
        // may not have heard of it yet.
        const QDBusMessage reply = bus.connection().call(message);
        EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
        return reply;
    }

    void mock(const QString& method, const QVariantList& arguments) {
        // The mock's control methods sit on the root object, apart from the adapters and devices
        // they create.
        call(QStringLiteral("/"), mockInterface, method, arguments);
    }

    void set(const QString& path, const QString& interface, const QString& name,
             const QVariant& value) {
        // The standard Set method takes its value as a D-Bus variant, hence the QDBusVariant; a
        // bare value would give the call the wrong signature.
        call(path, propertiesInterface, QStringLiteral("Set"),
             {interface, name, QVariant::fromValue(QDBusVariant(value))});
    }

    // A paired headset on hci0, as the backend sees it once it has followed the changes.
    void addPairedHeadset() {
        // Needs the mock's hci0 adapter and the backend to exist already. The device must be added
        // before it can be paired.
        mock(QStringLiteral("AddDevice"),
             {QStringLiteral("hci0"), headsetAddress, QStringLiteral("Headset")});
        // Passed as a signed integer for the mock's method, while the Class property set below is
        // unsigned, as in the backend's own reading of it.
        mock(QStringLiteral("PairDevice"),
             {QStringLiteral("hci0"), headsetAddress, QVariant::fromValue(0x240404)});
        set(headsetPath, QStringLiteral("org.bluez.Device1"), QStringLiteral("Class"),
            QVariant::fromValue(0x240404u));
        // The class is the last thing changed, so seeing it means the earlier changes have arrived
        // as well. A failure here leaves only this helper, and the calling test goes on.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                const auto devices = bluetooth->pairedDevices();
                return devices && devices->size() == 1 &&
                       devices->front().classOfDevice == 0x240404u;
            },
            waitMilliseconds));
    }

    // Declared first, so the bus outlives the backend and the central, which are destroyed before
    // it.
    PrivateSessionBus bus;
    std::unique_ptr<BluezBluetooth> bluetooth;
    std::unique_ptr<BluetoothCentral> central;
    std::vector<BluetoothRadioState> states;
};

TEST_F(BluezBluetoothTest, TheRadioFollowsBluetoothdAndItsAdapters) {
    makeBackend();
    expectRadio(BluetoothRadioState::unsupported);
    // No value means that BlueZ is not there, which differs from the empty list expected once it
    // runs.
    EXPECT_FALSE(bluetooth->pairedDevices());

    startBluez();
    // Waits on the device list because the radio state cannot show the service's arrival: it is
    // unsupported both before and after, until an adapter appears.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return bluetooth->pairedDevices().has_value(); }, waitMilliseconds));
    EXPECT_EQ(bluetooth->pairedDevices(), std::vector<BluetoothDevice>{});
    EXPECT_EQ(central->state(), BluetoothRadioState::unsupported) << "no adapter";

    mock(QStringLiteral("AddAdapter"), {QStringLiteral("hci0"), QStringLiteral("host")});
    expectRadio(BluetoothRadioState::poweredOn);
    set(adapterPath, QStringLiteral("org.bluez.Adapter1"), QStringLiteral("Powered"), false);
    expectRadio(BluetoothRadioState::poweredOff);
    mock(QStringLiteral("RemoveAdapter"), {QStringLiteral("hci0")});
    expectRadio(BluetoothRadioState::unsupported);
}

TEST_F(BluezBluetoothTest, ReadsWhatExistedBeforeItStarted) {
    startBluez();
    mock(QStringLiteral("AddAdapter"), {QStringLiteral("hci0"), QStringLiteral("host")});
    mock(QStringLiteral("AddDevice"),
         {QStringLiteral("hci0"), headsetAddress, QStringLiteral("Headset")});
    mock(QStringLiteral("PairDevice"),
         {QStringLiteral("hci0"), headsetAddress, QVariant::fromValue(0x240404)});
    // Made only after the adapter and the headset exist, so it must read the present objects and
    // cannot rely on signals about new ones.
    makeBackend();
    expectRadio(BluetoothRadioState::poweredOn);
    const auto devices = bluetooth->pairedDevices();
    ASSERT_TRUE(devices);
    // Stops the test if the list is empty, since front() would then be undefined.
    ASSERT_EQ(devices->size(), 1u);
    EXPECT_EQ(devices->front().address, headsetAddress.toStdString());
    EXPECT_EQ(devices->front().name, "Headset");
    // Pairing alone does not count as a connection.
    EXPECT_FALSE(devices->front().connected);
}

TEST_F(BluezBluetoothTest, RegistrationsHearConnectionsAndDisconnections) {
    startBluez();
    mock(QStringLiteral("AddAdapter"), {QStringLiteral("hci0"), QStringLiteral("host")});
    makeBackend();
    expectRadio(BluetoothRadioState::poweredOn);
    addPairedHeadset();

    std::vector<std::pair<BluetoothRegistration, BluetoothDevice>> told;
    const auto record = [&](BluetoothRegistration registration, const BluetoothDevice& device) {
        told.emplace_back(registration, device);
    };
    // A connect registration covers any device, whereas a disconnect registration is tied to one
    // address.
    const auto connect = bluetooth->registerConnect(record);
    const auto disconnect = bluetooth->registerDisconnect(headsetAddress.toStdString(), record);
    // Registered for an address that never appears, so a disconnection of the headset must not
    // reach it.
    const auto other = bluetooth->registerDisconnect("66:77:88:99:AA:BB", record);
    ASSERT_TRUE(connect && disconnect && other);
    EXPECT_NE(*connect, *disconnect);

    mock(QStringLiteral("ConnectDevice"), {QStringLiteral("hci0"), headsetAddress});
    // The connection is told once, to the connect registration alone; the two disconnect
    // registrations stay quiet.
    ASSERT_TRUE(QTest::qWaitFor([&] { return told.size() == 1; }, waitMilliseconds));
    EXPECT_EQ(told[0].first, *connect);
    EXPECT_TRUE(told[0].second.connected);
    EXPECT_EQ(told[0].second.classOfDevice, 0x240404u);
    EXPECT_TRUE(bluetooth->device(headsetAddress.toStdString())->connected);

    mock(QStringLiteral("DisconnectDevice"), {QStringLiteral("hci0"), headsetAddress});
    ASSERT_TRUE(QTest::qWaitFor([&] { return told.size() == 2; }, waitMilliseconds));
    // Only the registration for the headset's address is told. One for the other address would
    // have made the count 3 or put a different registration here.
    EXPECT_EQ(told[1].first, *disconnect);
    EXPECT_FALSE(told[1].second.connected);

    bluetooth->unregister(*connect);
    bluetooth->unregister(*disconnect);
    // With both registrations gone, this round trip must add nothing to the record.
    mock(QStringLiteral("ConnectDevice"), {QStringLiteral("hci0"), headsetAddress});
    mock(QStringLiteral("DisconnectDevice"), {QStringLiteral("hci0"), headsetAddress});
    // A later registration proves the announcements have been handled.
    bool seen = false;
    bluetooth->registerConnect([&](BluetoothRegistration, const BluetoothDevice&) { seen = true; });
    mock(QStringLiteral("ConnectDevice"), {QStringLiteral("hci0"), headsetAddress});
    ASSERT_TRUE(QTest::qWaitFor([&] { return seen; }, waitMilliseconds));
    // Still the one connection and one disconnection from before the registrations were removed.
    EXPECT_EQ(told.size(), 2u);
}

TEST_F(BluezBluetoothTest, ADevicePairedWhileConnectedIsAnnouncedAsConnectedOnceItIsPaired) {
    startBluez();
    mock(QStringLiteral("AddAdapter"), {QStringLiteral("hci0"), QStringLiteral("host")});
    makeBackend();
    expectRadio(BluetoothRadioState::poweredOn);
    mock(QStringLiteral("AddDevice"),
         {QStringLiteral("hci0"), headsetAddress, QStringLiteral("Headset")});
    // The device has to be known before the registration is made, so that what is told below comes
    // from the property changes and not from its first appearance.
    ASSERT_TRUE(QTest::qWaitFor([&] { return bluetooth->device(headsetAddress.toStdString()).has_value(); },
                                waitMilliseconds));
    std::vector<BluetoothDevice> told;
    bluetooth->registerConnect(
        [&](BluetoothRegistration, const BluetoothDevice& device) { told.push_back(device); });

    const QString device = QStringLiteral("org.bluez.Device1");
    set(headsetPath, device, QStringLiteral("Connected"), true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return told.size() == 1; }, waitMilliseconds));
    // A connection is announced even for a device that is not paired yet, so a receiver has to
    // look at the paired flag itself.
    EXPECT_FALSE(told[0].paired);
    set(headsetPath, device, QStringLiteral("Paired"), true);
    // Pairing brings a second announcement although the connection did not change; without it, a
    // receiver that wants paired devices only would miss this one.
    ASSERT_TRUE(QTest::qWaitFor([&] { return told.size() == 2; }, waitMilliseconds));
    EXPECT_TRUE(told[1].paired);
    EXPECT_TRUE(told[1].connected);
}

TEST_F(BluezBluetoothTest, EachCentralAnnouncesOnItsOwnAfterItIsMade) {
    startBluez();
    mock(QStringLiteral("AddAdapter"), {QStringLiteral("hci0"), QStringLiteral("host")});
    makeBackend();
    expectRadio(BluetoothRadioState::poweredOn);
    int announcements = 0;
    // The first central has already announced its state, yet the second must still announce its
    // own.
    auto second = bluetooth->makeCentral();
    QObject::connect(second.get(), &BluetoothCentral::stateChanged, [&] { ++announcements; });
    // Nothing has run the event loop since makeCentral, so an announcement now would mean it came
    // too early for callers to connect.
    EXPECT_EQ(announcements, 0) << "not from inside makeCentral";
    EXPECT_TRUE(QTest::qWaitFor([&] { return announcements == 1; }, waitMilliseconds));
    EXPECT_EQ(second->state(), BluetoothRadioState::poweredOn);
}

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune
