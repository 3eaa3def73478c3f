/*
 * Tests how a second start of the program reaches the copy already running. An `InstanceService`
 * publishes itself on a private bus under an identifier, and the asking side calls it by that name
 * and gets a plain yes or no. Both sides live in this one process, so the asks are coroutines run
 * by `QCoro::waitFor`, whose event loop also lets the service answer.
 */
#include "app/platform/InstanceService.h"

#include "support/PrivateSessionBus.h"

#include <QCoroDBusPendingCall>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>

namespace kestrune {
namespace {
namespace KESTRUNE_THIS_FILE {

const QString identifier = QStringLiteral("org.kestrune.Kestrune");
constexpr int timeout = 2000;

class InstanceServiceTest : public ::testing::Test {
protected:
    // True only if a published copy answered within the timeout. A blocking call here would keep
    // the service on the same thread from replying.
    bool askFromASecondStart(const QString& name = identifier) {
        QCoro::Task<bool> asking =
            askRunningInstanceToShowMainWindow(bus.secondConnection(), name, timeout);
        return QCoro::waitFor(asking);
    }

    PrivateSessionBus bus;
};

TEST_F(InstanceServiceTest, ASecondStartAsksTheRunningCopyToShowItsMainWindow) {
    InstanceService running;
    QSignalSpy requests(&running, &InstanceService::showMainWindowRequested);
    ASSERT_TRUE(running.publish(bus.connection(), identifier));

    EXPECT_TRUE(askFromASecondStart());
    EXPECT_EQ(requests.count(), 1);
    // Another identifier's copy is not this one.
    EXPECT_FALSE(askFromASecondStart(QStringLiteral("org.kestrune.Kestrune.beta")));
    EXPECT_EQ(requests.count(), 1);
}

TEST_F(InstanceServiceTest, ADesktopsOwnShortcutCanAskForTheSearchPanel) {
    InstanceService running;
    QSignalSpy searches(&running, &InstanceService::showSearchRequested);
    ASSERT_TRUE(running.publish(bus.connection(), identifier));
    // Built by hand from path, interface and method name, as a desktop's shortcut would send it
    // without this program's own helper.
    QDBusMessage call = QDBusMessage::createMethodCall(
        identifier, QString::fromLatin1(InstanceService::objectPath),
        QString::fromLatin1(InstanceService::interfaceName), QStringLiteral("ShowSearch"));
    QDBusPendingCall pending = bus.secondConnection().asyncCall(call, timeout);
    // The pending call is a parameter and not a capture: parameters are copied into the
    // coroutine's frame, while captures would vanish with the temporary lambda.
    QCoro::Task<QDBusMessage> asking = [](QDBusPendingCall reply) -> QCoro::Task<QDBusMessage> {
        co_return co_await reply;
    }(pending);
    EXPECT_EQ(QCoro::waitFor(asking).type(), QDBusMessage::ReplyMessage);
    EXPECT_EQ(searches.count(), 1);
}

TEST_F(InstanceServiceTest, WithoutARunningCopyOrABusTheAskFails) {
    EXPECT_FALSE(askFromASecondStart());
    // No connection was ever opened under this name, so Qt gives back a disconnected one. The ask
    // must then end with false.
    QCoro::Task<bool> withoutBus = askRunningInstanceToShowMainWindow(
        QDBusConnection(QStringLiteral("kestrune-test-no-bus")), identifier, timeout);
    EXPECT_FALSE(QCoro::waitFor(withoutBus));
}

TEST_F(InstanceServiceTest, TheNameStaysWithTheFirstOwnerUntilItGoes) {
    auto first = std::make_unique<InstanceService>();
    ASSERT_TRUE(first->publish(bus.connection(), identifier));
    InstanceService second;
    EXPECT_FALSE(second.publish(bus.secondConnection(), identifier));
    EXPECT_FALSE(
        second.publish(QDBusConnection(QStringLiteral("kestrune-test-no-bus")), identifier));
    // Not a well-known bus name: an element starts with a digit.
    EXPECT_FALSE(second.publish(bus.secondConnection(),
                                QStringLiteral("org.kestrune.Kestrune.firstrun.2026")));

    // Destroying the first service frees the name. The same `second` that was refused above can
    // then publish, so a failed attempt does not spoil the object.
    first.reset();
    QSignalSpy requests(&second, &InstanceService::showMainWindowRequested);
    ASSERT_TRUE(second.publish(bus.secondConnection(), identifier));
    // The sides have swapped: the service now sits on the second connection, so the ask comes from
    // the first.
    QCoro::Task<bool> asking =
        askRunningInstanceToShowMainWindow(bus.connection(), identifier, timeout);
    EXPECT_TRUE(QCoro::waitFor(asking));
    EXPECT_EQ(requests.count(), 1);
}

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune
