/*
 * Drives the global shortcut's back ends against mocks on a private session bus: KGlobalAccel, the
 * desktop portal, and the choice made between them for the desktop. A typical test starts a mock,
 * starts the shortcut, waits for it to become available, lets the mock press the key and counts
 * the activations. Since the answers arrive through the event loop, results are polled with
 * waitUntil. Refusals are recognised by the warning they log, and the rule for X11 grabs is tested
 * on environment variables alone.
 */
#include "app/platform/GlobalShortcut.h"
#include "app/platform/KGlobalAccelShortcut.h"
#include "app/platform/PortalGlobalShortcut.h"
#include "app/platform/XcbGlobalShortcut.h"

#include "support/EnvironmentGuard.h"
#include "support/PrivateSessionBus.h"
#include "support/WaitUntil.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace kestrune {
namespace {
namespace KESTRUNE_THIS_FILE {

const QString kglobalaccel = QStringLiteral("org.kde.kglobalaccel");
const QString templatePath = QStringLiteral(KESTRUNE_DBUSMOCK_TEMPLATES "/kglobalaccel.py");
const QString portal = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString portalTemplate =
    QStringLiteral(KESTRUNE_DBUSMOCK_TEMPLATES "/globalshortcuts_portal.py");

class GlobalShortcutTest : public ::testing::Test {
protected:
    void SetUp() override {
        // No key grab of the machine's display gets in the way.
        qputenv("XDG_SESSION_TYPE", "tty");
    }

    // The parameters go to the mock's template as a dictionary in text form; the default leaves
    // the mock as it is.
    void startKGlobalAccel(const QString& parameters = {}) {
        bus.startTemplate(templatePath, kglobalaccel, parameters);
    }

    // The user presses the key KGlobalAccel holds for the program.
    void press() {
        // The call goes out on the second connection, apart from the one the shortcut uses. It
        // blocks until the mock has replied, but the key's signal still has to reach the shortcut,
        // so callers wait for the count.
        const QDBusMessage reply = bus.secondConnection().call(QDBusMessage::createMethodCall(
            kglobalaccel, QStringLiteral("/kglobalaccel"), QStringLiteral("org.kde.KGlobalAccel"),
            QStringLiteral("Press")));
        ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    }

    // Asks the portal's mock, from another connection.
    QDBusMessage askPortal(const QString& method) {
        // A failed call is recorded with EXPECT, since ASSERT can only be used in functions that
        // return void. The error reply is still returned to the caller.
        const QDBusMessage reply = bus.secondConnection().call(QDBusMessage::createMethodCall(
            portal, portalPath, QStringLiteral("org.freedesktop.DBus.Mock"), method));
        EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
        return reply;
    }

    // As a member of the fixture the bus outlives the shortcuts, which are locals of the test
    // bodies and use its connection.
    PrivateSessionBus bus;
};

TEST_F(GlobalShortcutTest, KGlobalAccelGivesTheKeyAndReportsItsPresses) {
    startKGlobalAccel();
    KGlobalAccelShortcut shortcut(bus.connection());
    int presses = 0;
    QObject::connect(&shortcut, &GlobalShortcut::activated, [&presses] { ++presses; });
    shortcut.start();
    // Waited for as a state: quick answers can make the key available before start() returns.
    ASSERT_TRUE(waitUntil([&] { return shortcut.available(); }));
    // The bus answers the shortcut's connection in order, so once this call returns it has taken
    // the match rule for the key's signal the shortcut sent before.
    ASSERT_TRUE(bus.connection().interface()->isServiceRegistered(kglobalaccel));

    press();
    EXPECT_TRUE(waitUntil([&] { return presses == 1; }));

    const auto assigned = bus.methodCalls(kglobalaccel, QStringLiteral("/kglobalaccel"),
                                          QStringLiteral("setShortcut"));
    // The size is asserted first because the next check indexes the only call.
    ASSERT_EQ(assigned.size(), 1U);
    // The second argument holds the keys, each with its modifiers in one integer: Ctrl 0x04000000,
    // Shift 0x02000000 and Space 0x20 make 0x06000020.
    EXPECT_EQ(
        qdbus_cast<QList<int>>(assigned[0][1]),
        QList<int>{
            QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_Space).toCombined()});

    shortcut.stop();
    EXPECT_FALSE(shortcut.available());
}

// Catches the warnings logged while it lives.
class WarningCatcher {
public:
    WarningCatcher() {
        // The list is static and outlives each catcher, so texts caught in an earlier test must go
        // before this one listens, or waitFor could match them.
        warnings().clear();
        previous_ = qInstallMessageHandler(keep);
    }
    // Puts back the handler that was in place before. Catchers must therefore end in the reverse
    // order of their creation.
    ~WarningCatcher() { qInstallMessageHandler(previous_); }

    // Waits until a warning holding `text` has been logged; false when none came.
    bool waitFor(const std::string& text) {
        // Searches everything caught so far, so a warning logged before this call counts too.
        return waitUntil([&text] {
            return std::any_of(warnings().begin(), warnings().end(), [&text](const std::string& w) {
                return w.find(text) != std::string::npos;
            });
        });
    }

private:
    // Qt takes a plain function pointer as handler, which cannot carry an object, so the texts
    // live in a static that all catchers share.
    static std::vector<std::string>& warnings() {
        static std::vector<std::string> caught;
        return caught;
    }
    static void keep(QtMsgType type, const QMessageLogContext&, const QString& message) {
        // Other messages are dropped, not passed on to the previous handler.
        if (type == QtWarningMsg) {
            warnings().push_back(message.toStdString());
        }
    }

    QtMessageHandler previous_ = nullptr;
};

TEST_F(GlobalShortcutTest, AKeyHeldByAnotherProgramLeavesTheShortcutUnavailable) {
    startKGlobalAccel(QStringLiteral("{\"taken\": true}"));
    WarningCatcher warnings;
    KGlobalAccelShortcut shortcut(bus.connection());
    shortcut.start();
    // The shortcut is unavailable from the start, so checking that alone would pass before
    // KGlobalAccel had answered. The warning shows that the refusal has arrived.
    ASSERT_TRUE(warnings.waitFor("taken"));
    EXPECT_FALSE(shortcut.available());
    EXPECT_TRUE(bus.methodCalls(kglobalaccel, QStringLiteral("/kglobalaccel"),
                                QStringLiteral("getComponent"))
                    .empty())
        << "nothing listens for a key the program does not hold";
    shortcut.stop();
}

TEST_F(GlobalShortcutTest, ThePortalBindsTheKeyReportsItsPressesAndClosesTheSession) {
    bus.startTemplate(portalTemplate, portal);
    PortalGlobalShortcut shortcut(bus.connection());
    int presses = 0;
    QObject::connect(&shortcut, &GlobalShortcut::activated, [&presses] { ++presses; });
    shortcut.start();
    // Waited for as a state: quick answers can make the key available before start() returns.
    ASSERT_TRUE(waitUntil([&] { return shortcut.available(); }));
    // Once this call on the shortcut's connection returns, the bus has its match rules.
    ASSERT_TRUE(bus.connection().interface()->isServiceRegistered(portal));

    // Asserts one single binding before the press, so that one press can be expected to give one
    // activation.
    const auto bound = bus.methodCalls(portal, portalPath, QStringLiteral("BindShortcuts"));
    ASSERT_EQ(bound.size(), 1U);
    askPortal(QStringLiteral("Press"));
    EXPECT_TRUE(waitUntil([&] { return presses == 1; }));

    shortcut.stop();
    EXPECT_FALSE(shortcut.available());
    // stop() need not wait for the portal to close the session, so the count is asked for again
    // until it is 1. An error reply without a number reads as 0 and the polling goes on.
    EXPECT_TRUE(waitUntil([&] {
        return askPortal(QStringLiteral("CloseCount")).arguments().value(0).toUInt() == 1;
    })) << "the session is given back";
}

TEST_F(GlobalShortcutTest, AShortcutTheUserDeclinesInThePortalStaysUnavailable) {
    bus.startTemplate(portalTemplate, portal, QStringLiteral("{\"refuse\": true}"));
    WarningCatcher warnings;
    PortalGlobalShortcut shortcut(bus.connection());
    shortcut.start();
    // As with a taken key, the warning marks the moment the refusal is known; only then does the
    // check for unavailability mean something.
    ASSERT_TRUE(warnings.waitFor("did not bind"));
    EXPECT_FALSE(shortcut.available());
    shortcut.stop();
}

TEST(XcbGlobalShortcutSession, OnlyAnX11SessionIsGrabbedOnWaylandThePortalServes) {
    struct Case {
        const char* sessionType;
        std::optional<std::string> waylandDisplay;
        bool grabs;
    };
    // A grab needs both an x11 session and no Wayland display, so only the first row allows it.
    // The third row shows that a Wayland display overrules the session type.
    const Case cases[] = {
        {"x11", std::nullopt, true},
        // XWayland's display beside a Wayland compositor: a grab there sees only X11 windows.
        {"wayland", "wayland-0", false},
        {"x11", "wayland-0", false},
        {"wayland", std::nullopt, false},
    };
    for (const Case& c : cases) {
        const EnvironmentGuard session("XDG_SESSION_TYPE", c.sessionType);
        const EnvironmentGuard wayland("WAYLAND_DISPLAY", c.waylandDisplay);
        EXPECT_EQ(XcbGlobalShortcut::sessionSupportsGrab(), c.grabs)
            << c.sessionType << " " << c.waylandDisplay.value_or("(none)");
    }
}

TEST_F(GlobalShortcutTest, WithoutKdeOrX11TheDesktopsChoiceIsThePortal) {
    bus.startTemplate(portalTemplate, portal);
    // KGlobalAccel is not on this bus and SetUp has ruled out a grab, which leaves the portal.
    std::unique_ptr<GlobalShortcut> shortcut = desktopGlobalShortcut(bus.connection());
    shortcut->start();
    EXPECT_TRUE(waitUntil([&] { return shortcut->available(); }));
    shortcut->stop();
}

TEST_F(GlobalShortcutTest, TheDesktopsChoiceTakesKGlobalAccelWhenItAppearsLater) {
    std::unique_ptr<GlobalShortcut> shortcut = desktopGlobalShortcut(bus.connection());
    shortcut->start();
    // Neither service is on the bus yet. The shortcut must stay started and notice the name when
    // the mock takes it, without a second start().
    EXPECT_FALSE(shortcut->available());

    startKGlobalAccel();
    EXPECT_TRUE(waitUntil([&] { return shortcut->available(); }));
    shortcut->stop();
    EXPECT_FALSE(shortcut->available());
}

TEST_F(GlobalShortcutTest, WithoutAnyFacilityTheKeyIsUnavailable) {
    // No connection named "none" was ever opened, so this one is disconnected. Starting and
    // stopping must still work.
    std::unique_ptr<GlobalShortcut> shortcut =
        desktopGlobalShortcut(QDBusConnection(QStringLiteral("none")));
    shortcut->start();
    EXPECT_FALSE(shortcut->available());
    shortcut->stop();
}

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune
