#include "app/platform/GnomeStatusItem.h"
#include "app/platform/ShellCaller.h"
#include "app/program/ProgramWindowsTesting.h"
#include "app/ui/menubar/MenuBarPanel.h"
#include "support/PrivateSessionBus.h"
#include "support/StatusItemCalls.h"
#include "support/WaitUntil.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QSignalSpy>
#include <QSystemTrayIcon>

#include <cstdlib>
#include <optional>

namespace kestrune::testing {
namespace {
namespace KESTRUNE_THIS_FILE {

constexpr int timeout = 5000;

// The windows with the shell's status item on a bus of the test's own, where a stand-in shell
// owns the shell's name.
class StatusItemWindowsTest : public ProgramWindowsTest {
protected:
    // The item is published and attached before the shell's name appears on the bus. The wait ends
    // when the caller has learned the new owner, compared by the unique name the bus gave that
    // connection; calls made earlier could come from a shell not yet known.
    void attach() {
        make();
        model().setLoaded(true);
        ASSERT_TRUE(item.publish(kestrune));
        windows->attachStatusItem(item);
        ASSERT_TRUE(shell->registerService(QString::fromLatin1(ShellCaller::gnomeShellName)));
        ASSERT_TRUE(waitUntil([&] { return caller.owner() == shell->baseService(); }));
    }

    // Calls go to the program's unique bus name. An error reply fails the test with its message
    // but is still returned, so the caller must not count on arguments being there.
    QDBusMessage call(QDBusConnection from, const QString& method,
                      const QVariantList& arguments = {}) {
        const QDBusMessage reply = callStatusItem(from, kestrune.baseService(), method, arguments);
        EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
        return reply;
    }

    // Declared first and so destroyed last, after the connections, the caller and the item that
    // use it.
    PrivateSessionBus bus;
    QDBusConnection kestrune = bus.connection();
    // Reset before the connection is closed: a connection closes only once unused.
    std::optional<QDBusConnection> shell{bus.secondConnection()};
    ShellCaller caller{kestrune};
    GnomeStatusItem item{caller};
};

TEST_F(StatusItemWindowsTest, TheShellsItemTakesTheTrayIconsPlaceWhileItsRegistrationLasts) {
    trayAvailable = true;
    attach();
    KestruneApp& scenes = windows->scenes();
    ASSERT_NE(scenes.trayIcon(), nullptr);
    EXPECT_TRUE(scenes.trayIcon()->isVisible());

    // Registering hides the tray icon by the time the reply is back, so no wait is needed here.
    call(*shell, "RegisterStatusItem");
    EXPECT_FALSE(scenes.trayIcon()->isVisible());
    // The item shows Kestrune: a closed window is no surprise.
    EXPECT_TRUE(scenes.mainWindow()->close());
    EXPECT_TRUE(notifications->sent.empty());
    call(*shell, "UnregisterStatusItem");
    EXPECT_TRUE(scenes.trayIcon()->isVisible());

    call(*shell, "RegisterStatusItem");
    EXPECT_FALSE(scenes.trayIcon()->isVisible());
    // The shell ends: its item is gone with it.
    const QString name = shell->name();
    shell.reset();
    QDBusConnection::disconnectFromBus(name);
    // No call reports the shell's end; the program learns of it from the bus, so this has to be
    // waited for.
    EXPECT_TRUE(waitUntil([&] { return scenes.trayIcon()->isVisible(); }));
}

TEST_F(StatusItemWindowsTest, TheShellsItemFollowsAPauseOpensThePanelAndRunsTheMenusRows) {
    attach();
    KestruneApp& scenes = windows->scenes();
    // trayAvailable is left false, so there is no tray icon and the shell's item works alone.
    EXPECT_EQ(scenes.trayIcon(), nullptr);
    call(*shell, "RegisterStatusItem");

    const QDBusMessage rows = call(*shell, "GetActions");
    QList<StatusItemAction> read;
    // The list arrives still packed in a QDBusArgument, and streaming it out turns it into
    // actions.
    rows.arguments().at(0).value<QDBusArgument>() >> read;
    EXPECT_EQ(read, (QList<StatusItemAction>{{"open", "Open Kestrune", true},
                                             {"search", QString::fromUtf8("Search History…"), true},
                                             {"recording", "Pause recording", true},
                                             {"quit", "Quit Kestrune", true}}));

    // Set up before the action, since a spy records only signals sent after it exists.
    QSignalSpy told(&item, &GnomeStatusItem::StatusChanged);
    call(*shell, "TriggerAction", {QVariant(QStringLiteral("recording"))});
    EXPECT_EQ(model().recordingMode(), RecordingMode::paused);
    ASSERT_FALSE(told.isEmpty());
    // Only the last signal is compared, so earlier ones are allowed. GetStatus must then give the
    // same pair.
    EXPECT_EQ(told.last(), (QVariantList{"paused", QString::fromUtf8("Kestrune · Paused")}));
    const QDBusMessage status = call(*shell, "GetStatus");
    EXPECT_EQ(status.arguments(), (QVariantList{"paused", QString::fromUtf8("Kestrune · Paused")}));

    // The point is (300, 32): a centre from 298 to 302 and a top edge from 30 to 34 pass.
    call(*shell, "ShowPanel", {QVariant(300), QVariant(32)});
    MenuBarPanel* panel = scenes.trayPanel();
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->isVisible());
    // Centred under the point, give or take the platform's frame.
    EXPECT_LE(std::abs(panel->geometry().center().x() - 300), 2);
    EXPECT_LE(std::abs(panel->geometry().top() - 32), 2);

    // Closed first, so that the "open" row has a window to bring back.
    scenes.mainWindow()->close();
    call(*shell, "TriggerAction", {QVariant(QStringLiteral("open"))});
    EXPECT_TRUE(scenes.mainWindow()->isVisible());
    // Quitting is only noted as a request on the delegate, so the test can go on and read it.
    call(*shell, "TriggerAction", {QVariant(QStringLiteral("quit"))});
    EXPECT_TRUE(delegate->quitRequested());
}

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune::testing
