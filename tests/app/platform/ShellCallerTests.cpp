/*
 * Checks that a D-Bus object answers only the connection that currently owns the shell's
 * well-known name. ShellCaller keeps track of that owner, and the exported test object asks it
 * about every incoming call. Three connections to a private bus play Kestrune, the shell and a
 * stranger, and the name moves between the last two. Owner changes arrive through the event loop,
 * so a test has to wait for ownerChanged before it pokes again.
 */
#include "app/platform/ShellCaller.h"

#include "support/PrivateSessionBus.h"

#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusMessage>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <string>

namespace kestrune {

// An exported object that counts only the calls the shell makes.
class ShellGuardedTestObject : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kestrune.Test")

public:
    explicit ShellGuardedTestObject(const ShellCaller& caller) : caller_(caller) {}
    int calls = 0;

public slots:
    Q_SCRIPTABLE void Poke() {
        // The sender is known only while a D-Bus call is being handled, so the question is asked
        // inside the slot. Poke sends no error itself; the refusal that callers see comes from
        // admits().
        if (caller_.admits(*this)) {
            ++calls;
        }
    }

private:
    // Held by reference, so the caller has to outlive this object; the test declares it first.
    const ShellCaller& caller_;
};

namespace {
namespace KESTRUNE_THIS_FILE {

const QString path = QStringLiteral("/org/kestrune/Test");
const QString interface = QStringLiteral("org.kestrune.Test");
constexpr int timeout = 5000;

// The object answers on this thread, so the call waits with the event loop running. The error's
// name, or "" for a reply.
std::string poke(QDBusConnection from, const QString& service) {
    const QDBusMessage reply =
        from.call(QDBusMessage::createMethodCall(service, path, interface, QStringLiteral("Poke")),
                  QDBus::BlockWithGui, timeout);
    // A timeout also yields an error name, which is why the tests compare with the exact name and
    // not merely with "not empty".
    return reply.type() == QDBusMessage::ReplyMessage ? std::string()
                                                      : reply.errorName().toStdString();
}

const std::string denied = "org.freedesktop.DBus.Error.AccessDenied";

class ShellCallerTest : public ::testing::Test {
protected:
    // The named connection would otherwise remain in the process and be handed to the next test,
    // still tied to the old bus.
    void TearDown() override { QDBusConnection::disconnectFromBus(QStringLiteral("stranger")); }

    PrivateSessionBus bus;
};

TEST_F(ShellCallerTest, OnlyTheShellsOwnerMayCallAndTheRightMovesWithTheName) {
    QDBusConnection kestrune = bus.connection();
    ShellCaller caller(kestrune);
    QSignalSpy owners(&caller, &ShellCaller::ownerChanged);
    ShellGuardedTestObject object(caller);
    ASSERT_TRUE(kestrune.registerObject(path, &object, QDBusConnection::ExportScriptableSlots));

    QDBusConnection shell = bus.secondConnection();
    QDBusConnection stranger =
        QDBusConnection::connectToBus(bus.address(), QStringLiteral("stranger"));
    // No shell on the bus: nobody may call.
    EXPECT_EQ(poke(shell, kestrune.baseService()), denied);

    ASSERT_TRUE(shell.registerService(QString::fromLatin1(ShellCaller::gnomeShellName)));
    ASSERT_TRUE(owners.wait(timeout));
    EXPECT_EQ(caller.owner(), shell.baseService());
    EXPECT_EQ(poke(shell, kestrune.baseService()), "");
    EXPECT_EQ(poke(stranger, kestrune.baseService()), denied);
    // Three pokes so far, of which only the shell's was admitted.
    EXPECT_EQ(object.calls, 1);

    // The shell restarts as another connection: the old one loses the right.
    ASSERT_TRUE(shell.unregisterService(QString::fromLatin1(ShellCaller::gnomeShellName)));
    ASSERT_TRUE(stranger.registerService(QString::fromLatin1(ShellCaller::gnomeShellName)));
    // Giving up the name and claiming it again can be announced as two changes, first to no owner
    // and then to the stranger. The loop therefore waits until the new owner is in place.
    while (caller.owner() != stranger.baseService()) {
        ASSERT_TRUE(owners.wait(timeout));
    }
    EXPECT_EQ(poke(shell, kestrune.baseService()), denied);
    EXPECT_EQ(poke(stranger, kestrune.baseService()), "");
    EXPECT_EQ(object.calls, 2);
}

TEST_F(ShellCallerTest, AShellAlreadyOnTheBusIsLearntAndNoBusAllowsNobody) {
    QDBusConnection shell = bus.secondConnection();
    ASSERT_TRUE(shell.registerService(QString::fromLatin1(ShellCaller::gnomeShellName)));
    // The name was claimed before this object existed, so no later change would announce it; the
    // owner has to be asked for, and the answer arrives as ownerChanged.
    ShellCaller caller(bus.connection());
    QSignalSpy owners(&caller, &ShellCaller::ownerChanged);
    ASSERT_TRUE(owners.wait(timeout));
    EXPECT_TRUE(caller.allows(shell.baseService()));
    EXPECT_FALSE(caller.allows(QString()));

    ShellCaller withoutBus(QDBusConnection(QStringLiteral("kestrune-test-no-bus")));
    // Without a bus the owner is empty too, so merely comparing it with an empty sender would
    // match. An empty sender must be refused regardless.
    EXPECT_FALSE(withoutBus.allows(QString()));
    EXPECT_TRUE(withoutBus.owner().isEmpty());
}

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune

#include "ShellCallerTests.moc"
