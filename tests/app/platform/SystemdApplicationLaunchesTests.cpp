#include "app/platform/SystemdApplicationLaunches.h"

#include "support/FixtureTree.h"
#include "support/PrivateSessionBus.h"

#include <QDBusMessage>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace kestrune {
namespace {

const QString systemd = QStringLiteral("org.freedesktop.systemd1");
const QString managerPath = QStringLiteral("/org/freedesktop/systemd1");
const QString managerInterface = QStringLiteral("org.freedesktop.systemd1.Manager");
const QString unitInterface = QStringLiteral("org.freedesktop.systemd1.Unit");
const QString mockInterface = QStringLiteral("org.freedesktop.DBus.Mock");

constexpr int waitMilliseconds = 20000;

// The systemd user manager on a private bus: one app unit runs already (the baseline), and units
// the test adds report their ActiveState.
class SystemdApplicationLaunchesTest : public ::testing::Test {
protected:
    SystemdApplicationLaunchesTest() {
        bus.startMock(systemd, managerPath, managerInterface);
        bus.addMethod(systemd, managerPath, managerInterface, QStringLiteral("Subscribe"), {}, {});
        bus.addMethod(
            systemd, managerPath, managerInterface, QStringLiteral("ListUnitsByPatterns"),
            QStringLiteral("asas"), QStringLiteral("a(ssssssouso)"),
            QStringLiteral("ret = [('app-gnome-org.gnome.Calculator-100.scope', '', 'loaded', "
                           "'active', 'running', '', "
                           "dbus.ObjectPath('/org/freedesktop/systemd1/unit/calculator'), "
                           "dbus.UInt32(0), '', dbus.ObjectPath('/'))]"));
        tree.file("applications/org.gnome.TextEditor.desktop",
                  "[Desktop Entry]\nType=Application\nName=Text Editor\nExec=gnome-text-editor\n");
        tree.file("applications/org.gnome.Calculator.desktop",
                  "[Desktop Entry]\nType=Application\nName=Calculator\nExec=gnome-calculator\n");
    }

    void call(const QString& method, const QVariantList& arguments) {
        QDBusMessage message =
            QDBusMessage::createMethodCall(systemd, managerPath, mockInterface, method);
        message.setArguments(arguments);
        const QDBusMessage reply = bus.connection().call(message);
        ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    }

    QString addUnit(const QString& name, const QString& state) {
        const QString path = managerPath + QStringLiteral("/unit/") + QString::number(++units);
        call(QStringLiteral("AddObject"),
             {path, unitInterface,
              QVariantMap{{QStringLiteral("Id"), name}, {QStringLiteral("ActiveState"), state}},
              QVariant::fromValue(QList<QVariant>())});
        return path;
    }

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
    bus.stopMocks();
    SystemdApplicationLaunches launches(bus.connection(), {tree.path("applications")});
    QSignalSpy listed(&launches, &SystemdApplicationLaunches::baselineRead);
    launches.start();
    ASSERT_TRUE(listed.wait(waitMilliseconds));
    EXPECT_TRUE(launches.unavailable());
}

} // namespace
} // namespace kestrune
