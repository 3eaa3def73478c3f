/*
 * Runs the launch watcher against a mocked systemd user manager and checks that it reports
 * availability, launches and quits. The fixture's constructor prepares the manager's answers and
 * two desktop entries; a test then creates its spies, calls start and waits for baselineRead
 * before it checks or announces anything. Spies come before start so that they miss no signal. New
 * units are added and announced through the mock's control interface, and so reach the watcher
 * over the bus.
 */
#include "app/platform/SystemdApplicationLaunches.h"

#include "support/FixtureTree.h"
#include "support/PrivateSessionBus.h"

#include <QDBusMessage>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace kestrune {
namespace {
namespace KESTRUNE_THIS_FILE {

const QString systemd = QStringLiteral("org.freedesktop.systemd1");
const QString managerPath = QStringLiteral("/org/freedesktop/systemd1");
const QString managerInterface = QStringLiteral("org.freedesktop.systemd1.Manager");
const QString unitInterface = QStringLiteral("org.freedesktop.systemd1.Unit");
const QString mockInterface = QStringLiteral("org.freedesktop.DBus.Mock");

// An upper limit, not a delay: a spy's wait returns as soon as its signal arrives.
constexpr int waitMilliseconds = 20000;

// The systemd user manager on a private bus: one app unit runs already (the baseline), and units
// the test adds report their ActiveState.
class SystemdApplicationLaunchesTest : public ::testing::Test {
protected:
    SystemdApplicationLaunchesTest() {
        bus.startMock(systemd, managerPath, managerInterface);
        bus.addMethod(systemd, managerPath, managerInterface, QStringLiteral("Subscribe"), {}, {});
        // The answer is Python code run by the mock. Its one record has the ten fields of
        // a(ssssssouso), and the dbus wrappers give the paths and the number their D-Bus types.
        bus.addMethod(
            systemd, managerPath, managerInterface, QStringLiteral("ListUnitsByPatterns"),
            QStringLiteral("asas"), QStringLiteral("a(ssssssouso)"),
            QStringLiteral("ret = [('app-gnome-org.gnome.Calculator-100.scope', '', 'loaded', "
                           "'active', 'running', '', "
                           "dbus.ObjectPath('/org/freedesktop/systemd1/unit/calculator'), "
                           "dbus.UInt32(0), '', dbus.ObjectPath('/'))]"));
        // The file name without its suffix is the application ID that unit names carry, and Name
        // is what a launch must report.
        tree.file("applications/org.gnome.TextEditor.desktop",
                  "[Desktop Entry]\nType=Application\nName=Text Editor\nExec=gnome-text-editor\n");
        tree.file("applications/org.gnome.Calculator.desktop",
                  "[Desktop Entry]\nType=Application\nName=Calculator\nExec=gnome-calculator\n");
    }

    // Blocks until the mock replies, so its effect is in place on return. A failed assertion
    // leaves only this helper; the calling test goes on.
    void call(const QString& method, const QVariantList& arguments) {
        QDBusMessage message =
            QDBusMessage::createMethodCall(systemd, managerPath, mockInterface, method);
        message.setArguments(arguments);
        const QDBusMessage reply = bus.connection().call(message);
        ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    }

    // Returns the object path that emitUnit needs. The counter keeps paths distinct within a test:
    // the first unit gets /org/freedesktop/systemd1/unit/1.
    QString addUnit(const QString& name, const QString& state) {
        const QString path = managerPath + QStringLiteral("/unit/") + QString::number(++units);
        call(QStringLiteral("AddObject"),
             {path, unitInterface,
              QVariantMap{{QStringLiteral("Id"), name}, {QStringLiteral("ActiveState"), state}},
              QVariant::fromValue(QList<QVariant>())});
        return path;
    }

    // The signature "so" needs a string and an object path; a plain QString in second place would
    // be sent as a string.
    void emitUnit(const QString& signal, const QString& name, const QString& path) {
        call(QStringLiteral("EmitSignal"),
             {managerInterface, signal, QStringLiteral("so"),
              QVariant(QVariantList{name, QVariant::fromValue(QDBusObjectPath(path))})});
    }

    PrivateSessionBus bus;
    FixtureTree tree;
    int units = 0;
};

TEST_F(SystemdApplicationLaunchesTest, WithoutAUserManagerLaunchesAreUnavailable) {
    // The constructor has already started the manager, so it has to leave the bus before the
    // watcher starts.
    bus.stopMocks();
    SystemdApplicationLaunches launches(bus.connection(), {tree.path("applications")});
    QSignalSpy listed(&launches, &SystemdApplicationLaunches::baselineRead);
    QSignalSpy changed(&launches, &ApplicationLaunches::availabilityChanged);
    launches.start();
    ASSERT_TRUE(listed.wait(waitMilliseconds));
    EXPECT_TRUE(launches.unavailable());
    EXPECT_EQ(changed.count(), 1) << "the settings learn it once it is known";
}

TEST_F(SystemdApplicationLaunchesTest, AManagerTheBusFailsToStartIsUnavailable) {
    // Debian's session bus tries to start systemd on demand and answers that it exited.
    bus.addMethod(systemd, managerPath, managerInterface, QStringLiteral("ListUnitsByPatterns"),
                  QStringLiteral("asas"), QStringLiteral("a(ssssssouso)"),
                  QStringLiteral("raise dbus.exceptions.DBusException('Process exited', "
                                 "name='org.freedesktop.DBus.Error.Spawn.ChildExited')"));
    SystemdApplicationLaunches launches(bus.connection(), {tree.path("applications")});
    QSignalSpy listed(&launches, &SystemdApplicationLaunches::baselineRead);
    launches.start();
    // The signal must come after an error reply too, or whoever waits for the baseline would wait
    // in vain.
    ASSERT_TRUE(listed.wait(waitMilliseconds));
    EXPECT_TRUE(launches.unavailable());
}

TEST_F(SystemdApplicationLaunchesTest, NewAppUnitsLaunchAndTheirRemovalQuits) {
    SystemdApplicationLaunches launches(bus.connection(), {tree.path("applications")});
    QSignalSpy listed(&launches, &SystemdApplicationLaunches::baselineRead);
    QSignalSpy launched(&launches, &ApplicationLaunches::launched);
    QSignalSpy quit(&launches, &ApplicationLaunches::quit);
    launches.start();
    ASSERT_TRUE(listed.wait(waitMilliseconds));
    EXPECT_FALSE(launches.unavailable());

    const QString name = QStringLiteral("app-gnome-org.gnome.TextEditor-200.scope");
    const QString path = addUnit(name, QStringLiteral("active"));
    // Sent only after the object exists, so that its ActiveState can be read when the signal
    // arrives.
    emitUnit(QStringLiteral("UnitNew"), name, path);
    ASSERT_TRUE(launched.wait(waitMilliseconds));
    // The first emission must be the editor: a baseline unit reported as a launch would take index
    // 0 and fail the ID check. Without "app-gnome-" and "-200.scope" the unit name leaves
    // org.gnome.TextEditor.
    const auto application = launched.at(0).at(0).value<LaunchedApplication>();
    EXPECT_EQ(application.id, "org.gnome.TextEditor");
    EXPECT_EQ(application.name, "Text Editor");
    EXPECT_TRUE(application.regular);

    // The mock's unit object stays in place, so the quit has to follow from this signal alone.
    emitUnit(QStringLiteral("UnitRemoved"), name, path);
    ASSERT_TRUE(quit.wait(waitMilliseconds));
    EXPECT_EQ(quit.at(0).at(0).value<LaunchedApplication>().id, "org.gnome.TextEditor");
}

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune
