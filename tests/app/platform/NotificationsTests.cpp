/*
 * Runs FreedesktopNotifications against a notification service on a private session bus and checks
 * both directions of the traffic. A notification goes out as a Notify call, whose reply supplies
 * the id that shownId() reports; signals coming back count only if they carry that id and come
 * from the service itself. One test uses a mock daemon and a second connection posing as it, the
 * other has first no service and then one that never replies. Calls made here block without
 * running the event loop, so signals are taken only inside the waits.
 */
#include "app/platform/Notifications.h"

#include "support/PrivateSessionBus.h"
#include "support/SilentNotificationService.h"
#include "support/WaitUntil.h"

#include <QDBusMessage>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace kestrune {

namespace {
namespace KESTRUNE_THIS_FILE {

const QString service = QStringLiteral("org.freedesktop.Notifications");
const QString path = QStringLiteral("/org/freedesktop/Notifications");

// The single action is a pair of key and label. The key "quit" is what an ActionInvoked signal
// brings back, and the label is only shown.
DesktopNotification sample() {
    return {"Kestrune Is Still Recording", "Its window is closed.", {{"quit", "Quit Kestrune"}}};
}

class FreedesktopNotificationsTest : public ::testing::Test {
protected:
    // Qt keeps named connections for the whole process. Without this, a later connectToBus under
    // the same name would hand back the old connection instead of joining the new test's bus.
    void TearDown() override { QDBusConnection::disconnectFromBus(QStringLiteral("stranger")); }

    // The mock service sends `signal` with these arguments, as the daemon would.
    void daemonSends(const QString& signal, const QString& signature,
                     const QVariantList& arguments) {
        QDBusMessage emitIt = QDBusMessage::createMethodCall(
            service, path, QStringLiteral("org.freedesktop.DBus.Mock"),
            QStringLiteral("EmitSignal"));
        emitIt << service << signal << signature << arguments;
        const QDBusMessage reply = bus.connection().call(emitIt);
        // A failed ASSERT leaves only this helper, not the test that called it; the test then
        // fails again at its next wait.
        ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    }

    PrivateSessionBus bus;
};

TEST_F(FreedesktopNotificationsTest,
       ShowsAsKestruneAndTakesOnlyTheDaemonsAnswersToItsNotification) {
    bus.startTemplate(QStringLiteral("notification_daemon"), service);
    FreedesktopNotifications notifications(bus.connection());
    QSignalSpy actions(&notifications, &Notifications::actionInvoked);
    QSignalSpy closed(&notifications, &Notifications::closed);
    notifications.notify(sample());
    // The id arrives with the daemon's reply, after notify() has returned, so the event loop has
    // to run first.
    ASSERT_TRUE(waitUntil([&] { return notifications.shownId().has_value(); }));

    const std::vector<QVariantList> calls =
        bus.methodCalls(service, path, QStringLiteral("Notify"));
    ASSERT_EQ(calls.size(), 1u);
    const QVariantList& sent = calls.at(0);
    // Positions follow Notify's arguments: 0 is the application name, 2 the icon, 3 the summary
    // and 5 the actions, flattened to key, label, key, label.
    EXPECT_EQ(sent.at(0).toString(), "Kestrune");
    EXPECT_EQ(sent.at(2).toString(), "org.kestrune.Kestrune");
    EXPECT_EQ(sent.at(3).toString(), "Kestrune Is Still Recording");
    EXPECT_EQ(sent.at(5).toStringList(), (QStringList{"quit", "Quit Kestrune"}));

    const uint id = *notifications.shownId();
    // Anyone may send a signal of that name; the stranger's is ignored, and so is one for
    // another notification. The stranger's call returns once the bus has routed its signal.
    QDBusConnection stranger =
        QDBusConnection::connectToBus(bus.address(), QStringLiteral("stranger"));
    // Path, interface, member and id all match a genuine signal, so only the sender can tell it
    // apart.
    QDBusMessage forged =
        QDBusMessage::createSignal(path, service, QStringLiteral("ActionInvoked"));
    forged << id << QStringLiteral("forged");
    ASSERT_TRUE(stranger.send(forged));
    stranger.call(QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetId")));
    daemonSends(QStringLiteral("ActionInvoked"), QStringLiteral("us"),
                {QVariant(id + 1), QVariant(QStringLiteral("other"))});
    daemonSends(QStringLiteral("ActionInvoked"), QStringLiteral("us"),
                {QVariant(id), QVariant(QStringLiteral("quit"))});
    ASSERT_TRUE(actions.wait(5000));
    daemonSends(QStringLiteral("NotificationClosed"), QStringLiteral("uu"),
                {QVariant(id), QVariant(uint(2))});
    ASSERT_TRUE(closed.wait(5000));
    // Counted after the closing signal, which the mock sent last. By then the forged, the other
    // and the real ActionInvoked have all been delivered, so a count of 1 means two were dropped.
    ASSERT_EQ(actions.size(), 1);
    EXPECT_EQ(actions.at(0).at(0).toString(), "quit");
}

TEST_F(FreedesktopNotificationsTest,
       NoServiceOrOneThatNeverAnswersShowsNothingAndKeepsNoOneWaiting) {
    // Absent: the bus answers at once that nobody owns the name.
    FreedesktopNotifications alone(bus.connection());
    alone.notify(sample());
    EXPECT_FALSE(alone.shownId().has_value());

    QDBusConnection daemon = bus.secondConnection();
    SilentNotificationService silent;
    // The object is exported before the name is claimed, so whoever finds the name also finds the
    // object.
    ASSERT_TRUE(daemon.registerObject(path, &silent, QDBusConnection::ExportScriptableSlots));
    ASSERT_TRUE(daemon.registerService(service));
    FreedesktopNotifications notifications(bus.connection());
    notifications.notify(sample());
    // The service lives on this thread and can take the call only while the event loop runs; a
    // notify() that blocked for its reply would hold up its own answer.
    ASSERT_TRUE(waitUntil([&] { return silent.calls == 1; }));
    EXPECT_FALSE(notifications.shownId().has_value());
}

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune
