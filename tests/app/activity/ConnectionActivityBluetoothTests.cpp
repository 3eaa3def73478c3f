/*
 * Drives a ConnectionActivityMonitor through scripted Bluetooth services and checks which
 * connection and power changes become records, how they are dated and which status text is shown.
 * A test puts devices into the script, starts the monitor, then alternates device or radio events
 * with steps of a manual clock. A connection change must hold for five seconds before it is
 * recorded under the time it was first seen, while a power change is recorded at once. Permission,
 * an unreadable device list, sleep, the switch and stop() are then used to interrupt observation,
 * and the tests check that no false record comes out of the interruption.
 */
#include "app/activity/ConnectionMonitorFixture.h"

#include <optional>
#include <string>

namespace kestrune {
namespace {
namespace KESTRUNE_THIS_FILE {

using Kind = SystemActivity::Kind;

// The script finds a device by its address, so setConnected() must be given the same address that
// the builder below puts into the device.
constexpr const char* headsetAddress = "00:11:22:33:44:55";
constexpr const char* keyboardAddress = "66:77:88:99:AA:BB";
// Major class 4 (audio and video), minor class headset.
constexpr std::uint32_t headsetClass = 0x240404;
// Major class 5 (peripheral), minor class keyboard.
constexpr std::uint32_t keyboardClass = 0x000540;

// The device is always paired here. A test that needs an unpaired, nameless or addressless one
// changes the returned copy before handing it to the script.
BluetoothDevice headset(bool connected) {
    return {headsetAddress, "Headset", true, connected, headsetClass};
}
BluetoothDevice keyboard(bool connected) {
    return {keyboardAddress, "Keys", true, connected, keyboardClass};
}

// Each helper that changes the script also delivers, so the monitor's reaction can be checked on
// the next line of a test. None of them moves the clock; waits end only when a test advances the
// delays.
class ConnectionBluetoothTest : public ConnectionMonitorTest {
protected:
    // Starts with Bluetooth on and lets the central's first announcement through.
    void startObserving() {
        start();
        // start() has already delivered once. This second pass gives tasks posted during the first
        // one another four rounds.
        deliver();
    }

    // Since no time passes in here, clock.now() read right after the call is still the moment at
    // which the monitor saw the change.
    void setConnected(const std::string& address, bool connected) {
        bluetooth.setConnected(address, connected);
        deliver();
    }

    void setRadio(BluetoothRadioState state) {
        bluetooth.setRadio(state);
        deliver();
    }

    // Power records are of another kind and are left out. The change is dereferenced unchecked, so
    // a bluetoothChanged record must carry one.
    std::vector<BluetoothConnectionChange> changes() const {
        std::vector<BluetoothConnectionChange> found;
        for (const SystemActivity& record : recordsOf(Kind::bluetoothChanged)) {
            found.push_back(*record.bluetoothChange);
        }
        return found;
    }
};

TEST_F(ConnectionBluetoothTest, AHeadsetConnectedAtStartRecordsOnlyItsDisconnection) {
    bluetooth.put(headset(true));
    startObserving();
    EXPECT_EQ(monitor->bluetoothStatus(), "Observing supported paired-device connections");
    EXPECT_EQ(bluetooth.disconnectRegistrations(), 1);
    // Twice the five-second wait, so a record of the connection found at start would have appeared
    // by now.
    delays.advance(10);
    EXPECT_TRUE(records.empty());

    setConnected(headsetAddress, false);
    // Taken before the clock moves: the record has to carry this time and not the one five seconds
    // later, when the wait ends and the record is made.
    const Date seen = clock.now();
    delays.advance(4.9);
    EXPECT_TRUE(records.empty());
    delays.advance(0.1);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].kind, Kind::bluetoothChanged);
    EXPECT_EQ(records[0].timestamp, seen);
    // The expected value is built without a session. The headset was connected before observation
    // began, so the start of that connection was not seen.
    EXPECT_EQ(*records[0].bluetoothChange,
              BluetoothConnectionChange::make("Headset", false, "Audio / video accessory"));
}

TEST_F(ConnectionBluetoothTest, ADisconnectionCarriesTheSessionOfASettledConnection) {
    bluetooth.put(headset(false));
    startObserving();
    setConnected(headsetAddress, true);
    const Date connected = clock.now();
    // One second more than the wait, so the connection has settled and its record exists before
    // the first drop-out.
    delays.advance(6);
    setConnected(headsetAddress, false);
    const Date disconnected = clock.now();
    // A drop-out and a reconnection within the wait are not recorded.
    delays.advance(2);
    // The headset dropped out at 6 seconds and is back at 8, inside the five-second wait, so the
    // pending disconnection lapses and the session goes on counting from 0.
    setConnected(headsetAddress, true);
    delays.advance(10);
    setConnected(headsetAddress, false);
    const Date lastDisconnected = clock.now();
    delays.advance(5);

    const auto found = changes();
    ASSERT_EQ(found.size(), 2u);
    EXPECT_TRUE(found[0].connected);
    EXPECT_FALSE(found[0].session);
    EXPECT_FALSE(found[1].connected);
    // The session runs from 0 to 18 seconds. It neither ends at the drop-out at 6 nor begins anew
    // at the reconnection at 8.
    EXPECT_EQ(found[1].session, ObservedSession::make(connected, lastDisconnected));
    // Proves that the two instants differ; if they were equal, the check above could not tell the
    // right end from the wrong one.
    EXPECT_NE(disconnected, lastDisconnected);
    EXPECT_EQ(recordsOf(Kind::bluetoothChanged)[0].timestamp, connected);
}

TEST_F(ConnectionBluetoothTest, ARepeatedEventNeitherRestartsTheWaitNorRecordsTwice) {
    bluetooth.put(headset(false));
    startObserving();
    setConnected(headsetAddress, true);
    const Date seen = clock.now();
    delays.advance(3);
    // The repeat comes 3 seconds into the wait. The record is expected at 5 seconds after the
    // first event; a restarted wait would only end at 8.
    bluetooth.announce(headset(true));
    deliver();
    delays.advance(2);
    ASSERT_EQ(changes().size(), 1u);
    EXPECT_EQ(records[0].timestamp, seen);
    // Long enough for a second record to show up if the repeat had begun a wait of its own.
    delays.advance(10);
    EXPECT_EQ(changes().size(), 1u);
}

// The device list is empty at start, so only the general connect notification can make the
// keyboard known. The monitor then registers for that one device's disconnection, which gives the
// count of one at the end.
TEST_F(ConnectionBluetoothTest, ADevicePairedAfterSetupIsRecordedAtItsFirstConnection) {
    startObserving();
    bluetooth.put(keyboard(false));
    setConnected(keyboardAddress, true);
    delays.advance(5);
    ASSERT_EQ(changes().size(), 1u);
    EXPECT_EQ(changes()[0], BluetoothConnectionChange::make("Keys", true, "Input accessory"));
    EXPECT_EQ(bluetooth.disconnectRegistrations(), 1);
}

TEST_F(ConnectionBluetoothTest, EventsOfUnpairedOrAddresslessDevicesAreIgnored) {
    startObserving();
    BluetoothDevice stranger = keyboard(true);
    stranger.paired = false;
    // The device is put into the list as well as announced, so being unpaired is what rules it
    // out, not being unknown to the script.
    bluetooth.put(stranger);
    bluetooth.announce(stranger);
    BluetoothDevice nameless = headset(true);
    // This device is paired and connected, which leaves the missing address as the one reason to
    // ignore it.
    nameless.address.reset();
    bluetooth.announce(nameless);
    deliver();
    delays.advance(10);
    EXPECT_TRUE(records.empty());
}

TEST_F(ConnectionBluetoothTest, DeviceNamesAreTrimmedDefaultedAndShortened) {
    const std::string long200(200, 'x');
    struct Case {
        std::optional<std::string> name;
        std::string expected;
    };
    // Names are trimmed first, so one made of spaces ends up like a missing one and gets the
    // default. The limit is 120 characters: 200 letters shrink to 120. In the last case 119
    // letters and two flags make 121, so the second flag goes. A flag consists of two code points,
    // so a cut after 120 code points would leave half a flag.
    const Case cases[] = {
        {"  Headset\n", "Headset"},
        {"   ", "Bluetooth Device"},
        {std::nullopt, "Bluetooth Device"},
        {long200, std::string(120, 'x')},
        // Counted in user-perceived characters: a flag is one.
        {std::string(119, 'a') + "\U0001F1EB\U0001F1F7\U0001F1EB\U0001F1F7",
         std::string(119, 'a') + "\U0001F1EB\U0001F1F7"},
    };
    for (const Case& c : cases) {
        BluetoothDevice device = headset(true);
        device.name = c.name;
        EXPECT_EQ(ConnectionActivityMonitor::deviceName(device), c.expected);
    }
}

TEST_F(ConnectionBluetoothTest, DeviceClassesComeFromTheMajorClass) {
    struct Case {
        std::optional<std::uint32_t> classOfDevice;
        std::optional<std::string> expected;
    };
    // The major class sits in bits 8 to 12, so higher service bits must be masked off: 0x240404
    // shifted right by 8 is 0x2404, and its low five bits give 4, audio and video. Majors 0, 3, 10
    // and 31 have no label here, and neither has a missing class.
    const Case cases[] = {
        {0x0104, "Computer"},         {0x020C, "Phone"},
        {0x0300, std::nullopt},       {0x240404, "Audio / video accessory"},
        {0x0540, "Input accessory"},  {0x0680, "Imaging accessory"},
        {0x0704, "Wearable"},         {0x0804, "Toy"},
        {0x0900, "Health accessory"}, {0x0000, std::nullopt},
        {0x1F00, std::nullopt},       {0x0A00, std::nullopt},
        {std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        BluetoothDevice device = headset(true);
        device.classOfDevice = c.classOfDevice;
        // On a failure the class is printed in decimal; a missing class prints as 0, just like the
        // case 0x0000.
        EXPECT_EQ(ConnectionActivityMonitor::deviceClass(device), c.expected)
            << c.classOfDevice.value_or(0);
    }
}

TEST_F(ConnectionBluetoothTest, PowerChangesAreRecordedAtOnceAndRebuildObservation) {
    bluetooth.put(headset(true));
    startObserving();
    EXPECT_TRUE(records.empty()) << "the first power state is a starting point";

    // No delay is advanced anywhere in this test, so both power records must be made without any
    // settling wait.
    setRadio(BluetoothRadioState::poweredOff);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].kind, Kind::bluetoothPowerChanged);
    EXPECT_EQ(records[0].bluetoothPoweredOn, false);
    EXPECT_EQ(records[0].timestamp, clock.now());
    EXPECT_EQ(monitor->bluetoothStatus(), "Bluetooth is off \u00B7 watching for power changes");
    // The device registrations go with the radio, but the central has to stay, as it is what
    // reports that the radio is back on.
    EXPECT_TRUE(bluetooth.registrations.empty());
    EXPECT_EQ(bluetooth.centralsMade, 1);

    setRadio(BluetoothRadioState::poweredOn);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[1].bluetoothPoweredOn, true);
    EXPECT_EQ(monitor->bluetoothStatus(), "Observing supported paired-device connections");
    // Both kinds of registration are back: the general one for connections and one for the
    // disconnection of the listed headset.
    EXPECT_TRUE(bluetooth.hasConnectRegistration());
    EXPECT_EQ(bluetooth.disconnectRegistrations(), 1);
}

TEST_F(ConnectionBluetoothTest, AnUnknownRadioStateBreaksThePowerChain) {
    startObserving();
    // A direct step from on to off gives a record. With an unknown state in between there is no
    // known state to compare with, so the off that follows is a new starting point.
    setRadio(BluetoothRadioState::resetting);
    EXPECT_EQ(monitor->bluetoothStatus(), "Bluetooth is unavailable \u00B7 history paused");
    setRadio(BluetoothRadioState::poweredOff);
    EXPECT_TRUE(records.empty());
}

TEST_F(ConnectionBluetoothTest, PermissionDecidesWhatIsObserved) {
    const std::string denied = "Bluetooth permission is unavailable. Review Bluetooth access in "
                               "system settings.";
    struct Case {
        int permission;
        std::string status;
    };
    // The value 7 is none of the named ones above it and gets a text of its own instead of being
    // treated as denied.
    const Case cases[] = {
        {BluetoothPermission::notDetermined, "Waiting for Bluetooth permission\u2026"},
        {BluetoothPermission::restricted, denied},
        {BluetoothPermission::denied, denied},
        {7, "Bluetooth permission status is unavailable."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.permission);
        // make() replaces the monitor and its preferences, but records and scripted registrations
        // outlive it and are cleared by hand. Putting the headset again also undoes the
        // disconnection from the case before.
        make();
        records.clear();
        bluetooth.registrations.clear();
        bluetooth.put(headset(true));
        permission.value = c.permission;
        startObserving();
        // With permission granted, the radio changes and the disconnection could each lead to a
        // record. The radio ends up on again, so the next case begins under the same conditions.
        setRadio(BluetoothRadioState::poweredOff);
        setRadio(BluetoothRadioState::poweredOn);
        setConnected(headsetAddress, false);
        delays.advance(10);
        EXPECT_EQ(monitor->bluetoothStatus(), c.status);
        EXPECT_TRUE(records.empty());
        EXPECT_TRUE(bluetooth.registrations.empty());
        monitor->stop();
    }
}

TEST_F(ConnectionBluetoothTest, AGrantedPermissionLeadsToFullObservationAtTheNextRefresh) {
    permission.value = BluetoothPermission::notDetermined;
    startObserving();
    EXPECT_EQ(monitor->bluetoothStatus(), "Waiting for Bluetooth permission\u2026");
    permission.value = BluetoothPermission::allowedAlways;
    // Nothing is delivered after this call, so the refresh must read the permission again and
    // finish the set-up before it returns. It must also not add a second central.
    monitor->refreshBluetooth();
    EXPECT_EQ(monitor->bluetoothStatus(), "Observing supported paired-device connections");
    EXPECT_EQ(bluetooth.centralsMade, 1);
}

TEST_F(ConnectionBluetoothTest, AnUnreadableDeviceListKeepsEarlierRegistrations) {
    bluetooth.put(headset(true));
    startObserving();
    // An unreadable list differs from an empty one: it does not say which devices are still
    // paired, so the refresh changes the status but must not remove registrations.
    bluetooth.listReadable = false;
    monitor->refreshBluetooth();
    EXPECT_EQ(monitor->bluetoothStatus(),
              "The paired-device list is unavailable. No connection history is being recorded.");
    EXPECT_TRUE(bluetooth.hasConnectRegistration());
    EXPECT_EQ(bluetooth.disconnectRegistrations(), 1);
}

TEST_F(ConnectionBluetoothTest, ARefreshWhileObservingOnlyForgetsUnpairedDevices) {
    bluetooth.put(headset(true));
    bluetooth.put(keyboard(true));
    startObserving();
    ASSERT_EQ(bluetooth.disconnectRegistrations(), 2);
    // The counts alone could not show a registration that was dropped and made again, so the last
    // one handed out is compared too.
    const auto registrationsBefore = bluetooth.lastRegistration;
    BluetoothDevice unpaired = keyboard(true);
    unpaired.paired = false;
    // Putting a device with a known address replaces its entry, so the list now holds the keyboard
    // as unpaired and its disconnect registration has to go.
    bluetooth.put(unpaired);
    monitor->refreshBluetooth();
    EXPECT_EQ(bluetooth.disconnectRegistrations(), 1);
    EXPECT_TRUE(bluetooth.hasConnectRegistration());
    EXPECT_EQ(bluetooth.lastRegistration, registrationsBefore) << "nothing was set up again";
    EXPECT_EQ(monitor->bluetoothStatus(), "Observing supported paired-device connections");
}

TEST_F(ConnectionBluetoothTest, ARefusedConnectRegistrationDropsAllDeviceState) {
    bluetooth.put(headset(true));
    // Set before the start, so that the first set-up already fails. The listed headset must not
    // keep a disconnect registration when connections cannot be observed.
    bluetooth.refuseConnect = true;
    startObserving();
    EXPECT_EQ(monitor->bluetoothStatus(), "Bluetooth connection notifications are unavailable.");
    EXPECT_TRUE(bluetooth.registrations.empty());
}

TEST_F(ConnectionBluetoothTest, NotificationsOfAnEarlierSetupAreIgnored) {
    startObserving();
    // Copied, because the sleep below empties the script's registrations. With no device listed,
    // the one entry is the connect registration.
    const auto stale = *bluetooth.registrations.begin();
    events.postWillSleep();
    events.postDidWake();
    delays.advance(5);
    ASSERT_TRUE(bluetooth.hasConnectRegistration());
    ASSERT_FALSE(bluetooth.registrations.contains(stale.first));

    bluetooth.put(keyboard(true));
    // Calls the old callback with its old registration, like a notification that was already on
    // its way. The keyboard is paired and connected, so only the outdated registration can be the
    // reason to ignore it.
    stale.second.notification(stale.first, keyboard(true));
    deliver();
    delays.advance(10);
    EXPECT_TRUE(records.empty());
}

TEST_F(ConnectionBluetoothTest, SleepDropsDeviceWaitsAndThePowerState) {
    bluetooth.put(headset(true));
    startObserving();
    setConnected(headsetAddress, false);
    delays.advance(1);
    events.postWillSleep();
    EXPECT_EQ(monitor->bluetoothStatus(), "Paused during sleep");
    EXPECT_TRUE(bluetooth.registrations.empty());
    // The radio goes off while the monitor sleeps. Compared with the state from before the sleep
    // this would be a change, so that state has to be forgotten.
    setRadio(BluetoothRadioState::poweredOff);
    events.postDidWake();
    delays.advance(5);
    deliver();
    // 16 seconds have now passed since the headset disconnected, so a five-second wait that had
    // outlived the sleep would have ended long ago.
    delays.advance(10);
    EXPECT_TRUE(records.empty()) << "the first power state after a wake is a starting point";
    EXPECT_EQ(monitor->bluetoothStatus(), "Bluetooth is off \u00B7 watching for power changes");
    EXPECT_EQ(bluetooth.centralsMade, 1) << "the central is kept over sleep";
}

TEST_F(ConnectionBluetoothTest, SwitchingOffDropsTheCentralAndSwitchingOnMakesANewOne) {
    startObserving();
    monitor->setBluetoothEnabled(false);
    EXPECT_EQ(monitor->bluetoothStatus(), "Off");
    EXPECT_TRUE(bluetooth.registrations.empty());
    EXPECT_EQ(preferences->boolValue(ConnectionActivityMonitor::bluetoothKey), false);

    monitor->setBluetoothEnabled(true);
    // The new central exists as soon as the switch is on, but its radio state only arrives with
    // the deliver() below, and only then is the status checked.
    EXPECT_EQ(bluetooth.centralsMade, 2);
    deliver();
    EXPECT_EQ(monitor->bluetoothStatus(), "Observing supported paired-device connections");
}

TEST_F(ConnectionBluetoothTest, AnAnnouncementOfADroppedCentralDoesNothing) {
    startObserving();
    // The first central speaks (radio on), then is replaced before its word is acted on; the
    // radio then goes off.
    emit bluetooth.centrals.front()->stateChanged();
    monitor->setBluetoothEnabled(false);
    monitor->setBluetoothEnabled(true);
    // If the first central's queued word had been taken as a starting point of on, this off would
    // count as a change and be recorded.
    bluetooth.setRadio(BluetoothRadioState::poweredOff);
    deliver();
    EXPECT_TRUE(records.empty());
    EXPECT_EQ(monitor->bluetoothStatus(), "Bluetooth is off \u00B7 watching for power changes");
}

TEST_F(ConnectionBluetoothTest, StopDropsTheCentralAndKeepsTheStatus) {
    bluetooth.put(headset(true));
    startObserving();
    setConnected(headsetAddress, false);
    // The disconnection is still waiting to settle here, and stop() has to cancel it; the ten
    // seconds that follow would otherwise let it through.
    monitor->stop();
    delays.advance(10);
    EXPECT_TRUE(records.empty());
    EXPECT_TRUE(bluetooth.registrations.empty());
    EXPECT_EQ(monitor->bluetoothStatus(), "Observing supported paired-device connections");
    // The script's entry for the central reads as null once the monitor has let go of it.
    EXPECT_FALSE(bluetooth.centrals.front());
}

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune
