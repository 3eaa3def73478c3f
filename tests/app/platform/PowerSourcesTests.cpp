/*
 * Checks two sources of power state: SysfsPowerSources, which reads supply files from a fixture
 * folder and learns of changes from UPower or by polling, and PowerProfilesLowPowerMode, which
 * follows the active profile of the power profiles daemon. Both get a private bus on which mock
 * daemons are started, changed through setProperty and stopped again. State reaches the objects
 * through the event loop, so the tests wait with qWaitFor and then compare the number of changed
 * signals. Those counts depend on the order in which properties are set.
 */
#include "app/platform/PowerProfilesLowPowerMode.h"
#include "app/platform/SysfsPowerSources.h"

#include "support/FixtureTree.h"
#include "support/PrivateSessionBus.h"

#include <QDBusMessage>
#include <QDBusVariant>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace kestrune {
namespace {
namespace KESTRUNE_THIS_FILE {

const QString upower = QStringLiteral("org.freedesktop.UPower");
const QString powerProfiles = QStringLiteral("net.hadess.PowerProfiles");
// Only an upper limit: qWaitFor returns as soon as its condition holds, so a passing test rarely
// comes near it.
constexpr int waitMilliseconds = 10000;

// Sets a property of a mock object; dbusmock announces it with PropertiesChanged.
void setProperty(PrivateSessionBus& bus, const QString& service, const QString& path,
                 const QString& interface, const QString& name, const QVariant& value) {
    QDBusMessage call = QDBusMessage::createMethodCall(
        service, path, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Set"));
    // Properties.Set takes the value as a variant whatever the property's type, hence the
    // QDBusVariant around it.
    call << interface << name << QVariant::fromValue(QDBusVariant(value));
    const QDBusMessage reply = bus.connection().call(call);
    EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
}

class SysfsPowerSourcesTest : public ::testing::Test {
protected:
    // Lays out one mains adapter and one battery the way the kernel shows them, each value ending
    // in a newline. The files exist before a test creates its sources.
    SysfsPowerSourcesTest() {
        tree.file("class/power_supply/AC/type", "Mains\n");
        tree.file("class/power_supply/AC/online", "1\n");
        tree.file("class/power_supply/BAT0/type", "Battery\n");
        tree.file("class/power_supply/BAT0/status", "Charging\n");
        tree.file("class/power_supply/BAT0/capacity", "81\n");
    }

    FixtureTree tree;
    PrivateSessionBus bus;
};

TEST_F(SysfsPowerSourcesTest, DescribesTheSuppliesOfItsSysfsRoot) {
    SysfsPowerSources sources(bus.connection(), tree.root());
    const auto descriptions = sources.descriptions();
    ASSERT_EQ(descriptions.size(), 2U);
    // The battery is expected second, after AC. Its 81 comes from the capacity file, so the
    // trailing newline must not disturb the parsing.
    EXPECT_EQ(parsePowerSource(descriptions[1]), BatteryObservation::make(true, 81, true, false));
}

TEST_F(SysfsPowerSourcesTest, FollowsUpowerAndStopsPollingOnceItAnswers) {
    bus.startTemplate(QStringLiteral("upower"), upower);
    SysfsPowerSources sources(bus.connection(), tree.root());
    QSignalSpy changes(&sources, &PowerSources::changed);
    ASSERT_TRUE(sources.subscribe());
    // The exact counts below rest on this point: from here on changes come from UPower's signals,
    // and the handover itself must not have announced one.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !sources.polling(); }, waitMilliseconds));

    setProperty(bus, upower, QStringLiteral("/org/freedesktop/UPower/devices/DisplayDevice"),
                QStringLiteral("org.freedesktop.UPower.Device"), QStringLiteral("Percentage"),
                50.0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return changes.size() == 1; }, waitMilliseconds));
    setProperty(bus, upower, QStringLiteral("/org/freedesktop/UPower"), upower,
                QStringLiteral("OnBattery"), true);
    EXPECT_TRUE(QTest::qWaitFor([&] { return changes.size() == 2; }, waitMilliseconds));
    // Other properties of the daemon say nothing about the power source; the display device's
    // change after it shows that it has been delivered.
    setProperty(bus, upower, QStringLiteral("/org/freedesktop/UPower"), upower,
                QStringLiteral("LidIsClosed"), true);
    setProperty(bus, upower, QStringLiteral("/org/freedesktop/UPower/devices/DisplayDevice"),
                QStringLiteral("org.freedesktop.UPower.Device"), QStringLiteral("Percentage"),
                49.0);
    // The wait accepts more than 3, so that a count that jumps past it ends the wait at once and
    // is reported by the exact check below.
    EXPECT_TRUE(QTest::qWaitFor([&] { return changes.size() >= 3; }, waitMilliseconds));
    EXPECT_EQ(changes.size(), 3);

    // Another subscriber on the same connection receives the same signals in the same order.
    SysfsPowerSources other(bus.connection(), tree.root());
    QSignalSpy otherChanges(&other, &PowerSources::changed);
    ASSERT_TRUE(other.subscribe());
    // The first subscriber leaves after the second has joined, which shows that leaving does not
    // cut off the other one. Its own count then stays at 3 while the other receives its first
    // change.
    sources.unsubscribe();
    setProperty(bus, upower, QStringLiteral("/org/freedesktop/UPower"), upower,
                QStringLiteral("OnBattery"), false);
    EXPECT_TRUE(QTest::qWaitFor([&] { return otherChanges.size() == 1; }, waitMilliseconds));
    EXPECT_EQ(changes.size(), 3);
}

TEST_F(SysfsPowerSourcesTest, PollsUntilUpowerAppears) {
    SysfsPowerSources sources(bus.connection(), tree.root());
    // Subscribing succeeds without UPower because the power supply folder exists and can be
    // polled.
    ASSERT_TRUE(sources.subscribe());
    EXPECT_TRUE(sources.polling());
    bus.startTemplate(QStringLiteral("upower"), upower);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !sources.polling(); }, waitMilliseconds));
    sources.unsubscribe();
    // Polling had already stopped when UPower appeared; unsubscribing must not fall back to it.
    EXPECT_FALSE(sources.polling());
}

TEST_F(SysfsPowerSourcesTest, WithoutBusAndPowerSupplyFolderItCannotSubscribe) {
    // A connection name that was never opened gives a disconnected connection. With no supply
    // folder either, there is neither a signal nor a file to follow, so subscribe() refuses.
    SysfsPowerSources sources(QDBusConnection(QStringLiteral("kestrune-no-bus")),
                              tree.path("empty"));
    EXPECT_FALSE(sources.subscribe());
    EXPECT_FALSE(sources.polling());
}

TEST(PowerProfilesLowPowerMode, IsOnWhileThePowerSaverProfileIsActive) {
    PrivateSessionBus bus;
    bus.startTemplate(QStringLiteral("power_profiles_daemon"), powerProfiles);
    const QString path = QStringLiteral("/net/hadess/PowerProfiles");
    // Set before the object exists, so its first reading has to come from asking the daemon, not
    // from a change signal.
    setProperty(bus, powerProfiles, path, powerProfiles, QStringLiteral("ActiveProfile"),
                QStringLiteral("power-saver"));

    PowerProfilesLowPowerMode mode(bus.connection());
    QSignalSpy changes(&mode, &LowPowerMode::changed);
    // enabled() is an optional, and an empty one equals neither true nor false. This wait and the
    // next therefore can't be satisfied by an unknown state.
    EXPECT_TRUE(QTest::qWaitFor([&] { return mode.enabled() == true; }, waitMilliseconds));

    setProperty(bus, powerProfiles, path, powerProfiles, QStringLiteral("ActiveProfile"),
                QStringLiteral("balanced"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return mode.enabled() == false; }, waitMilliseconds));
    // Going from balanced to performance leaves the mode off, so there is nothing to wait for. The
    // next change follows directly, and its arrival shows that this one was handled.
    setProperty(bus, powerProfiles, path, powerProfiles, QStringLiteral("ActiveProfile"),
                QStringLiteral("performance"));
    setProperty(bus, powerProfiles, path, powerProfiles, QStringLiteral("ActiveProfile"),
                QStringLiteral("power-saver"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return mode.enabled() == true; }, waitMilliseconds));
    // Unknown to on is the first change, balanced the second and the return to power-saver the
    // third; performance adds none.
    EXPECT_EQ(changes.size(), 3) << "announced only when the state changes";
}

TEST(PowerProfilesLowPowerMode, IsUnknownWithoutTheDaemonAndWhileItRestarts) {
    PrivateSessionBus bus;
    PowerProfilesLowPowerMode mode(bus.connection());
    EXPECT_EQ(mode.enabled(), std::nullopt);
    const PowerProfilesLowPowerMode withoutBus(QDBusConnection(QStringLiteral("kestrune-no-bus")));
    EXPECT_EQ(withoutBus.enabled(), std::nullopt);

    // The daemon starts after the object was created, so the object has to notice the name
    // appearing on the bus.
    bus.startTemplate(QStringLiteral("power_profiles_daemon"), powerProfiles);
    setProperty(bus, powerProfiles, QStringLiteral("/net/hadess/PowerProfiles"), powerProfiles,
                QStringLiteral("ActiveProfile"), QStringLiteral("power-saver"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return mode.enabled() == true; }, waitMilliseconds));
    bus.stopMocks();
    // This asks whether the optional is empty. A state of off would be an optional holding false
    // and would not end the wait.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !mode.enabled(); }, waitMilliseconds))
        << "a daemon gone away says nothing of the state";
}

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune
