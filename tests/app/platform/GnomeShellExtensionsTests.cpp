/*
 * Follows what is known of GNOME Shell and of Kestrune's extension while a mock shell on a private
 * bus answers, changes state, leaves or keeps silent. The reading is built up from separate
 * answers: the shell's presence, its version, then the state of the extension form that suits that
 * version. Tests wait for extensionRead before they judge the rest, since until then a missing
 * state only means that no answer has come. Changes arrive later as signals, which count only when
 * the shell's own connection sends them.
 */
#include "app/platform/GnomeShellExtensions.h"

#include "support/PrivateSessionBus.h"
#include "support/WaitUntil.h"

#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

namespace kestrune {
namespace {
namespace KESTRUNE_THIS_FILE {

const QString shell = QStringLiteral("org.gnome.Shell");
const QString path = QStringLiteral("/org/gnome/Shell");
const QString extensions = QStringLiteral("org.gnome.Shell.Extensions");

// A shell of this version that knows only the older form of Kestrune's extension, installed and
// off; enabling it turns it on and says so.
void startShell(PrivateSessionBus& bus, const QString& version) {
    bus.startMock(shell, path, extensions);
    QDBusMessage property = QDBusMessage::createMethodCall(
        shell, path, QStringLiteral("org.freedesktop.DBus.Mock"), QStringLiteral("AddProperty"));
    // Here "org.gnome.Shell" is the interface that holds the property, not the bus name, though
    // the two are spelled alike. The version is wrapped so that it travels as a D-Bus variant.
    property << shell << QStringLiteral("ShellVersion")
             << QVariant::fromValue(QDBusVariant(version));
    const QDBusMessage added = bus.connection().call(property);
    ASSERT_EQ(added.type(), QDBusMessage::ReplyMessage) << added.errorMessage().toStdString();
    // The text is Python run by the mock for each call. The state is 2 until EnableExtension has
    // stored another on the mock object; any other extension gets an empty dictionary, the answer
    // for one the shell does not know. Numbers go out as doubles and must still be read as whole
    // states and versions.
    bus.addMethod(shell, path, extensions, QStringLiteral("GetExtensionInfo"), QStringLiteral("s"),
                  QStringLiteral("a{sv}"),
                  QStringLiteral("ret = dbus.Dictionary({'state': dbus.Double(getattr(self, "
                                 "'kestrune_state', 2.0)), 'version': dbus.Double(1.0)}, "
                                 "signature='sv') if args[0] == 'kestrune-legacy@kestrune.org' "
                                 "else dbus.Dictionary({}, signature='sv')"));
    // The new state is stored before the signal goes out, so a reader that asks again on the
    // signal gets 1 and not the old 2.
    bus.addMethod(shell, path, extensions, QStringLiteral("EnableExtension"), QStringLiteral("s"),
                  QStringLiteral("b"),
                  QStringLiteral("self.kestrune_state = 1.0\n"
                                 "self.EmitSignal('org.gnome.Shell.Extensions', "
                                 "'ExtensionStateChanged', 'sa{sv}', [args[0], "
                                 "dbus.Dictionary({'state': dbus.Double(1.0)}, signature='sv')])\n"
                                 "ret = True"));
}

TEST(BusGnomeShellExtensions, ReadsTheOlderFormOnGnome43AndTurnsItOn) {
    PrivateSessionBus bus;
    startShell(bus, QStringLiteral("43.9"));
    BusGnomeShellExtensions gnome(bus.connection(), true);
    // The name, the version and the extension's info are learned one after the other; the whole
    // reading can be compared only after the last.
    ASSERT_TRUE(waitUntil([&] { return gnome.reading().extensionRead; }));
    GnomeShellReading off;
    off.onGnome = true;
    off.shellMajor = 43;
    off.extensionRead = true;
    off.state = 2;
    off.version = 1;
    off.waylandSession = true;
    EXPECT_EQ(gnome.reading(), off);

    gnome.enable();
    // enable() only sends the request. The reading turns from 2 to 1 once the shell has told of
    // the change.
    ASSERT_TRUE(waitUntil([&] { return gnome.reading().state == 1; }));
    const std::vector<QVariantList> enabled =
        bus.methodCalls(shell, path, QStringLiteral("EnableExtension"));
    ASSERT_EQ(enabled.size(), 1u);
    EXPECT_EQ(enabled.at(0).at(0).toString(), "kestrune-legacy@kestrune.org");

    // The shell goes: nothing is known of GNOME any more.
    bus.stopMocks();
    ASSERT_TRUE(waitUntil([&] { return !gnome.reading().onGnome; }));
    EXPECT_FALSE(gnome.reading().extensionRead);
}

TEST(BusGnomeShellExtensions, AsksANewerShellForTheModuleFormWhichItDoesNotKnow) {
    PrivateSessionBus bus;
    startShell(bus, QStringLiteral("46.2"));
    BusGnomeShellExtensions gnome(bus.connection(), false);
    ASSERT_TRUE(waitUntil([&] { return gnome.reading().extensionRead; }));
    EXPECT_EQ(gnome.reading().shellMajor, 46);
    // The empty dictionary counts as an answer: extensionRead is true while the state has no
    // value, which tells an unknown extension from one not yet asked about.
    EXPECT_FALSE(gnome.reading().state.has_value());
    const std::vector<QVariantList> asked =
        bus.methodCalls(shell, path, QStringLiteral("GetExtensionInfo"));
    // The last request is the one that counts, as it is made with the shell's version known.
    ASSERT_FALSE(asked.empty());
    EXPECT_EQ(asked.back().at(0).toString(), "kestrune@kestrune.org");
}

TEST(BusGnomeShellExtensions, TakesStateChangesOnlyFromTheShell) {
    PrivateSessionBus bus;
    startShell(bus, QStringLiteral("43.9"));
    BusGnomeShellExtensions gnome(bus.connection(), false);
    ASSERT_TRUE(waitUntil([&] { return gnome.reading().extensionRead; }));
    std::vector<double> states;
    // Connected after the first reading, so only later changes are recorded; -1 would stand for a
    // change that left no state.
    QObject::connect(&gnome, &GnomeShellExtensions::changed,
                     [&] { states.push_back(gnome.reading().state.value_or(-1)); });

    QDBusConnection stranger = bus.secondConnection();
    QDBusMessage forged =
        QDBusMessage::createSignal(path, extensions, QStringLiteral("ExtensionStateChanged"));
    forged << QStringLiteral("kestrune-legacy@kestrune.org")
           << QVariantMap{{QStringLiteral("state"), 1.0}};
    ASSERT_TRUE(stranger.send(forged));
    // Returns once the bus has routed the forged signal.
    stranger.call(QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetId")));
    // This signal comes from the mock, which owns the shell's name. It also marks the end of the
    // wait: the bus routed the forged signal earlier, so had that been accepted, the list would
    // begin with 1 instead of holding only 3.
    QDBusMessage error = QDBusMessage::createMethodCall(
        shell, path, QStringLiteral("org.freedesktop.DBus.Mock"), QStringLiteral("EmitSignal"));
    error << extensions << QStringLiteral("ExtensionStateChanged") << QStringLiteral("sa{sv}")
          << QVariantList{QStringLiteral("kestrune-legacy@kestrune.org"),
                          QVariant::fromValue(QVariantMap{{QStringLiteral("state"), 3.0}})};
    const QDBusMessage sent = bus.connection().call(error);
    ASSERT_EQ(sent.type(), QDBusMessage::ReplyMessage) << sent.errorMessage().toStdString();
    ASSERT_TRUE(waitUntil([&] { return !states.empty(); }));
    EXPECT_EQ(states, std::vector<double>{3});
}

// A shell that takes every call and never answers, as a hung one would.
class SilentShell final : public QDBusVirtualObject {
public:
    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage&, const QDBusConnection&) override {
        ++calls;
        // Returning true tells QtDBus that the message is dealt with, so it sends no error reply
        // and the caller is left waiting.
        return true;
    }

    std::atomic<int> calls = 0;
};

TEST(BusGnomeShellExtensions, AShellThatNeverAnswersShowsNothingAndHoldsNobody) {
    PrivateSessionBus bus;
    QDBusConnection hung = bus.secondConnection();
    SilentShell silent;
    // The object is registered before the name, so that the first question asked when the name
    // appears reaches it and does not get an error for a missing object.
    ASSERT_TRUE(hung.registerVirtualObject(path, &silent));
    ASSERT_TRUE(hung.registerService(shell));
    BusGnomeShellExtensions gnome(bus.connection(), true);
    // Waits until a question has reached the shell, so the checks below see a call left open and
    // not one still to be made.
    ASSERT_TRUE(waitUntil([&] { return silent.calls > 0; }));
    // Owning the name is enough to count as GNOME; the version would need an answer.
    EXPECT_TRUE(gnome.reading().onGnome);
    EXPECT_FALSE(gnome.reading().shellMajor.has_value());
    // The settings show nothing until the extension has been read.
    EXPECT_FALSE(gnome.reading().extensionRead);
    // The connection refers to the local `silent`, so the path is given up before that object is
    // destroyed.
    hung.unregisterObject(path);
}

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune
