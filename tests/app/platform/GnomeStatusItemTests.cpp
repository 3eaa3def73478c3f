/*
 * Exercises the tray item that GNOME's shell drives over D-Bus, on a private bus with three
 * connections: one publishes the item, one owns the shell's name and one is a stranger. Requests
 * go out through `call`; their effects are read from the item, from spies on its signals, or from
 * a listener on the shell's connection. A scripted source supplies the state, so a test assigns
 * its fields and then calls `refresh()`. Setup ends once the caller check has learned who owns the
 * shell's name, because the shell's requests are judged by that.
 */
#include "app/platform/GnomeStatusItem.h"

#include "app/platform/ShellCaller.h"
#include "support/PrivateSessionBus.h"
#include "support/StatusItemCalls.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <optional>

#include <string>

namespace kestrune {

// Hears the status item's signal on the shell's connection.
class StatusListener : public QObject {
    Q_OBJECT

public:
    QStringList states;
    QStringList tooltips;

public slots:
    // Both lists grow before `heard` is emitted, so whoever counts that signal finds the matching
    // entry already there.
    void take(const QString& state, const QString& tooltip) {
        states << state;
        tooltips << tooltip;
        emit heard();
    }

signals:
    void heard();
};

namespace {
namespace KESTRUNE_THIS_FILE {

constexpr int timeout = 5000;
const std::string denied = "org.freedesktop.DBus.Error.AccessDenied";

TEST(StatusItemState, FollowsTheTrayIconsSymbol) {
    const struct {
        const char* symbol;
        const char* state;
    } cases[] = {
        {"clock.arrow.circlepath", "recording"},
        {"pause.circle", "paused"},
        {"arrow.triangle.2.circlepath", "capturing"},
        {"exclamationmark.circle", "error"},
        {"", "recording"},
    };
    for (const auto& row : cases) {
        // Converted to std::string so that contents are compared, not pointers, and a mismatch
        // prints as plain text.
        EXPECT_EQ(statusItemState(row.symbol).toStdString(), row.state) << row.symbol;
    }
}

// The item reads through the interface, so a test changes what it sees by assigning `current` or
// `rows`. The middle row is disabled on purpose: it is known but must not trigger.
class ScriptedSource final : public StatusItemSource {
public:
    StatusItemStatus status() const override { return current; }
    QList<StatusItemAction> actions() const override { return rows; }

    StatusItemStatus current{"recording", QString::fromUtf8("Kestrune · Recording")};
    QList<StatusItemAction> rows{{"open", "Open Kestrune", true},
                                 {"recording", "Pause recording", false},
                                 {"quit", "Quit Kestrune", true}};
};

class GnomeStatusItemTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(item.publish(kestrune));
        item.setSource(&source);
        ASSERT_TRUE(shell->registerService(QString::fromLatin1(ShellCaller::gnomeShellName)));
        QSignalSpy owners(&caller, &ShellCaller::ownerChanged);
        // The owner is looked at before each wait, so a change that came before the spy existed is
        // not waited for in vain. The loop also passes over a change to some other owner.
        while (caller.owner() != shell->baseService()) {
            ASSERT_TRUE(owners.wait(timeout));
        }
    }

    // Qt keeps connections by name for the whole process. If this one stayed, the next test's
    // `connectToBus` would get it back, still tied to the previous bus.
    void TearDown() override { QDBusConnection::disconnectFromBus(QStringLiteral("stranger")); }

    QDBusMessage call(QDBusConnection from, const QString& method,
                      const QVariantList& arguments = {}) {
        return callStatusItem(from, kestrune.baseService(), method, arguments);
    }

    // An empty string stands for a proper reply, so comparing with "" asserts success and prints
    // the error's name otherwise.
    static std::string errorOf(const QDBusMessage& reply) {
        return reply.type() == QDBusMessage::ReplyMessage ? std::string()
                                                          : reply.errorName().toStdString();
    }

    // Members are destroyed in reverse order: the item goes before the source and the caller it
    // refers to, and the bus goes last. Keep that order when adding members.
    PrivateSessionBus bus;
    QDBusConnection kestrune = bus.connection();
    // Reset before the connection is closed: a connection closes only once unused.
    std::optional<QDBusConnection> shell{bus.secondConnection()};
    QDBusConnection stranger =
        QDBusConnection::connectToBus(bus.address(), QStringLiteral("stranger"));
    ShellCaller caller{kestrune};
    ScriptedSource source;
    GnomeStatusItem item{caller};
};

TEST_F(GnomeStatusItemTest, EveryMethodRefusesAnyoneButTheShellAndChangesNothing) {
    QSignalSpy registrations(&item, &GnomeStatusItem::registeredChanged);
    QSignalSpy panels(&item, &GnomeStatusItem::showPanelRequested);
    QSignalSpy actions(&item, &GnomeStatusItem::actionRequested);
    // The arguments fit each method, so the refusal comes from the check of the caller and not
    // from a call that matches no method.
    const struct {
        const char* method;
        QVariantList arguments;
    } calls[] = {
        {"RegisterStatusItem", {}}, {"UnregisterStatusItem", {}},
        {"GetStatus", {}},          {"ShowPanel", {QVariant(10), QVariant(20)}},
        {"GetActions", {}},         {"TriggerAction", {QVariant(QStringLiteral("quit"))}},
    };
    for (const auto& row : calls) {
        EXPECT_EQ(errorOf(call(stranger, row.method, row.arguments)), denied) << row.method;
    }
    // A refusal alone would not prove that nothing happened first, so the state and all three
    // signals are checked too.
    EXPECT_FALSE(item.registered());
    EXPECT_TRUE(registrations.isEmpty());
    EXPECT_TRUE(panels.isEmpty());
    EXPECT_TRUE(actions.isEmpty());
}

TEST_F(GnomeStatusItemTest, TheShellReadsTheStatusAndTheRowsAndItsRequestsAreHandedOn) {
    const QDBusMessage status = call(*shell, "GetStatus");
    ASSERT_EQ(errorOf(status), "");
    EXPECT_EQ(status.arguments(),
              (QVariantList{"recording", QString::fromUtf8("Kestrune · Recording")}));

    const QDBusMessage rows = call(*shell, "GetActions");
    ASSERT_EQ(errorOf(rows), "");
    // The wire format is what the shell relies on: an array of structs, each with two strings and
    // a boolean, in the order of the fields of `StatusItemAction`.
    EXPECT_EQ(rows.signature(), "a(ssb)");
    QList<StatusItemAction> read;
    // Qt hands over a compound value it has not converted as a QDBusArgument, which the stream
    // operator then reads into the list.
    rows.arguments().at(0).value<QDBusArgument>() >> read;
    EXPECT_EQ(read, source.rows);

    QSignalSpy panels(&item, &GnomeStatusItem::showPanelRequested);
    EXPECT_EQ(errorOf(call(*shell, "ShowPanel", {QVariant(640), QVariant(32)})), "");
    ASSERT_EQ(panels.size(), 1);
    // The two integers of the call arrive as one point.
    EXPECT_EQ(panels.at(0).at(0).toPoint(), QPoint(640, 32));

    QSignalSpy actions(&item, &GnomeStatusItem::actionRequested);
    EXPECT_EQ(errorOf(call(*shell, "TriggerAction", {QVariant(QStringLiteral("quit"))})), "");
    // A disabled row does nothing; an unknown one is the caller's error.
    EXPECT_EQ(errorOf(call(*shell, "TriggerAction", {QVariant(QStringLiteral("recording"))})), "");
    EXPECT_EQ(errorOf(call(*shell, "TriggerAction", {QVariant(QStringLiteral("format"))})),
              "org.freedesktop.DBus.Error.InvalidArgs");
    // Three triggers, one signal: only the enabled "quit" row is handed on.
    ASSERT_EQ(actions.size(), 1);
    EXPECT_EQ(actions.at(0).at(0).toString(), "quit");
}

TEST_F(GnomeStatusItemTest, ARegistrationEndsWhenTheShellUnregistersOrItsConnectionLeaves) {
    QSignalSpy registrations(&item, &GnomeStatusItem::registeredChanged);
    EXPECT_EQ(errorOf(call(*shell, "RegisterStatusItem")), "");
    EXPECT_TRUE(item.registered());
    EXPECT_EQ(errorOf(call(*shell, "UnregisterStatusItem")), "");
    EXPECT_FALSE(item.registered());
    EXPECT_EQ(errorOf(call(*shell, "RegisterStatusItem")), "");
    ASSERT_TRUE(item.registered());

    // The shell's connection goes as a crashed shell's would.
    const QString name = shell->name();
    // The name was copied first because the handle is gone after the reset. Dropping the handle
    // alone leaves Qt's own named reference, so the connection closes only with the next line.
    shell.reset();
    QDBusConnection::disconnectFromBus(name);
    while (item.registered()) {
        ASSERT_TRUE(registrations.wait(timeout));
    }
    // Registered, unregistered, registered again, then ended by the lost connection: four changes,
    // and index 3 is the last one.
    ASSERT_EQ(registrations.size(), 4);
    EXPECT_EQ(registrations.at(3).at(0).toBool(), false);
}

TEST_F(GnomeStatusItemTest, StatusChangedTellsTheShellOnlyWhatChanged) {
    StatusListener listener;
    ASSERT_TRUE(
        shell->connect(kestrune.baseService(), QString::fromLatin1(GnomeStatusItem::objectPath),
                       QString::fromLatin1(GnomeStatusItem::interfaceName),
                       QStringLiteral("StatusChanged"), &listener, SLOT(take(QString, QString))));
    QSignalSpy heard(&listener, &StatusListener::heard);
    // Four refreshes, two signals. This one finds "recording" unchanged and stays silent, the
    // first after "paused" sends, its repeat is silent, and "capturing" sends again.
    item.refresh();
    source.current = {"paused", QString::fromUtf8("Kestrune · Paused")};
    item.refresh();
    item.refresh();
    source.current = {"capturing", QString::fromUtf8("Kestrune · Observing…")};
    item.refresh();
    while (heard.size() < 2) {
        ASSERT_TRUE(heard.wait(timeout));
    }
    // A call after the signals arrives after them: nothing more was sent.
    EXPECT_EQ(errorOf(call(*shell, "GetActions")), "");
    ASSERT_EQ(listener.states, (QStringList{"paused", "capturing"}));
    EXPECT_EQ(listener.tooltips.at(0), QString::fromUtf8("Kestrune · Paused"));
}

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune

#include "GnomeStatusItemTests.moc"
