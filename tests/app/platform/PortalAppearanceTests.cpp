/*
 * Checks how PortalAppearance turns the desktop portal's settings into a colour scheme and a
 * reduced motion flag. A mock portal on a private bus answers Read calls and emits SettingChanged,
 * while the tests run the event loop until the readings follow. The first reading comes from Read,
 * later ones from the signal, and without a portal the defaults remain. Replies and signals are
 * handled only while the event loop runs, so each check is preceded by eventually() or
 * processEvents().
 */
#include "app/platform/Appearance.h"

#include "support/PrivateSessionBus.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QEventLoop>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace kestrune {
namespace {
namespace KESTRUNE_THIS_FILE {

const QString portal = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString settings = QStringLiteral("org.freedesktop.portal.Settings");

// Runs the event loop until `done` holds or the mock has had ample time to answer.
bool eventually(const std::function<bool()>& done) {
    // The condition is tried every 5 ms for at most 10 s. It is called many times, so it must bear
    // being repeated; one caller queries the mock's call log in it.
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done()) {
            loop.quit();
        }
    });
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
    poll.start(5);
    deadline.start(10000);
    // Checked before the loop starts, so a condition that already holds costs no wait.
    if (!done()) {
        loop.exec();
    }
    // Asked once more instead of noting which timer ended the loop, so a condition that comes true
    // right at the deadline still counts.
    return done();
}

class PortalAppearanceTest : public ::testing::Test {
protected:
    // A portal whose Read answers `scheme` for the colour scheme and `animations` for the
    // animations setting, each a Python expression.
    void startPortal(const QString& scheme, const QString& animations) {
        bus.startMock(portal, portalPath, settings);
        // The mock runs this Python line for each Read. args[0] is the group and is ignored;
        // args[1] is the key, so any key but color-scheme gets the animations answer.
        bus.addMethod(portal, portalPath, settings, QStringLiteral("Read"), QStringLiteral("ss"),
                      QStringLiteral("v"),
                      QStringLiteral("ret = %1 if args[1] == 'color-scheme' else %2")
                          .arg(scheme, animations));
    }

    void emitSettingChanged(const QString& group, const QString& key, const QVariant& value) {
        QDBusMessage call = QDBusMessage::createMethodCall(
            portal, portalPath, QStringLiteral("org.freedesktop.DBus.Mock"),
            QStringLiteral("EmitSignal"));
        // The signature asks for a variant in third place, so the value is wrapped in a
        // QDBusVariant; as a bare value it would not match "ssv".
        call << settings << QStringLiteral("SettingChanged") << QStringLiteral("ssv")
             << QVariantList{group, key, QVariant::fromValue(QDBusVariant(value))};
        const QDBusMessage reply = bus.connection().call(call);
        ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    }

    PrivateSessionBus bus;
};

TEST_F(PortalAppearanceTest, ReadsADarkPreferenceAndAnimationsSwitchedOff) {
    // Older portals wrap the answer in a second variant; both forms are read.
    startPortal(QStringLiteral("dbus.UInt32(1, variant_level=2)"),
                QStringLiteral("dbus.Boolean(False)"));
    PortalAppearance appearance(bus.connection());
    int schemeChanges = 0;
    QObject::connect(&appearance, &Appearance::systemSchemeChanged, [&] { ++schemeChanges; });

    // The two settings are read by separate calls and may arrive in either order, so the wait
    // needs both. Animations False turns into reduceMotion() true.
    EXPECT_TRUE(eventually([&] {
        return appearance.systemScheme() == ColorScheme::dark && appearance.reduceMotion();
    }));
    // Only the step from light to dark counts; the animations answer announces no scheme change.
    EXPECT_EQ(schemeChanges, 1);
}

TEST_F(PortalAppearanceTest, FollowsChangedSettingsAndIgnoresOthers) {
    // These answers equal the defaults, light and animated, so whatever changes later must come
    // from the signals.
    startPortal(QStringLiteral("dbus.UInt32(0)"), QStringLiteral("dbus.Boolean(True)"));
    PortalAppearance appearance(bus.connection());
    int schemeChanges = 0;
    QObject::connect(&appearance, &Appearance::systemSchemeChanged, [&] { ++schemeChanges; });
    // Waits for the first Read in the mock's log, so that the changes below come after the
    // appearance has begun asking.
    ASSERT_TRUE(eventually(
        [&] { return !bus.methodCalls(portal, portalPath, QStringLiteral("Read")).empty(); }));

    // Sent ahead of the scheme change over the same connection, so it has been delivered by the
    // time the scheme turns dark. Had it counted, schemeChanges would end above 1.
    emitSettingChanged(QStringLiteral("org.gnome.desktop.interface"), QStringLiteral("gtk-theme"),
                       QStringLiteral("Adwaita-dark"));
    emitSettingChanged(QStringLiteral("org.freedesktop.appearance"), QStringLiteral("color-scheme"),
                       QVariant::fromValue(1u));
    EXPECT_TRUE(eventually([&] { return appearance.systemScheme() == ColorScheme::dark; }));
    emitSettingChanged(QStringLiteral("org.gnome.desktop.interface"),
                       QStringLiteral("enable-animations"), false);
    EXPECT_TRUE(eventually([&] { return appearance.reduceMotion(); }));
    EXPECT_EQ(schemeChanges, 1);
}

TEST_F(PortalAppearanceTest, WithoutAPortalTheReadingsStayLightAndAnimated) {
    PortalAppearance appearance(bus.connection());
    // A call of our own behind the appearance's reads: once it has failed, so have they.
    QDBusMessage read =
        QDBusMessage::createMethodCall(portal, portalPath, settings, QStringLiteral("Read"));
    read << QStringLiteral("org.freedesktop.appearance") << QStringLiteral("color-scheme");
    EXPECT_EQ(bus.connection().call(read).type(), QDBusMessage::ErrorMessage);
    // The blocking call above ran no event loop, so the failed replies to the appearance are still
    // queued. Handling them here makes the checks cover the state after the failure, not just the
    // initial one.
    QCoreApplication::processEvents();

    EXPECT_EQ(appearance.systemScheme(), ColorScheme::light);
    EXPECT_FALSE(appearance.reduceMotion());
}

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune
