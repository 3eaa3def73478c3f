/*
 * Runs the connection monitor against a mocked BlueZ on a private D-Bus bus and waits for its
 * Bluetooth status text to say that it is observing.
 */
#include "app/activity/SystemConnectionActivityMonitor.h"

#include "support/FakeSystemEvents.h"
#include "support/MemoryPreferences.h"
#include "support/PrivateSessionBus.h"

#include <QTest>

#include <gtest/gtest.h>

namespace kestrune {
namespace {
namespace KESTRUNE_THIS_FILE {

TEST(SystemConnectionActivityMonitorTest, ObservesBluezOnTheBusItIsGiven) {
    PrivateSessionBus bus;
    bus.startTemplate(QStringLiteral("bluez5"), QStringLiteral("org.bluez"));
    QDBusMessage addAdapter = QDBusMessage::createMethodCall(
        QStringLiteral("org.bluez"), QStringLiteral("/"), QStringLiteral("org.bluez.Mock"),
        QStringLiteral("AddAdapter"));
    addAdapter << QStringLiteral("hci0") << QStringLiteral("host");
    // The adapter has to exist before the monitor starts, so an error reply ends the test here.
    ASSERT_EQ(bus.connection().call(addAdapter).type(), QDBusMessage::ReplyMessage);

    MemoryPreferences preferences({{ConnectionActivityMonitor::networkKey, {false}}});
    FakeSystemEvents events;
    SystemConnectionActivityMonitor monitor(preferences, events, bus.connection());
    monitor.start([](const SystemActivity&) {});
    // The monitor reaches this status some time after start(), so the wait keeps the Qt event loop
    // running for up to ten seconds. A timeout prints the last status.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return monitor.bluetoothStatus() == "Observing supported paired-device connections";
        },
        10000))
        << monitor.bluetoothStatus();
    monitor.stop();
}

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune
