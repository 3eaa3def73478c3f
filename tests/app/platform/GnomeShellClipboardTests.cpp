#include "app/platform/GnomeShellClipboard.h"

#include "app/platform/ShellCaller.h"
#include "core/memory/ShellClipboardReports.h"
#include "support/PrivateSessionBus.h"
#include "support/SteppedClock.h"

#include <QDBusMessage>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <string>

namespace kestrune {
namespace {
namespace KESTRUNE_THIS_FILE {

constexpr int timeout = 5000;
const std::string denied = "org.freedesktop.DBus.Error.AccessDenied";

// The extension's call, as `from` makes it; the object answers on this thread, so the call waits
// with the event loop running. The error's name, or "" for a reply.
std::string clipboardChanged(QDBusConnection from, const QString& kestrune,
                             const ShellClipboardReport& report) {
    QDBusMessage call =
        QDBusMessage::createMethodCall(kestrune, QString::fromLatin1(GnomeShellClipboard::path),
                                       QStringLiteral("org.kestrune.Kestrune.GnomeShell.Clipboard"),
                                       QStringLiteral("ClipboardChanged"));
    call << QString::fromStdString(report.sourceKind) << QString::fromStdString(report.focusAppId)
         << QString::fromStdString(report.wmClass)
         << QString::fromStdString(report.gtkApplicationId) << report.focusIsX11
         << qlonglong(report.monotonicMicroseconds);
    const QDBusMessage reply = from.call(call, QDBus::BlockWithGui, timeout);
    return reply.type() == QDBusMessage::ReplyMessage ? std::string()
                                                      : reply.errorName().toStdString();
}

ShellClipboardReport copyIn(std::string appId, std::int64_t at) {
    return {"wayland", std::move(appId), "", "", false, at};
}

class GnomeShellClipboardTest : public ::testing::Test {
protected:
    // The report a copy seen at `at` takes, without waiting for one.
    std::optional<ShellClipboardReport> taken(std::int64_t at) {
        std::stop_source done;
        done.request_stop();
        return reports.take(at, done.get_token());
    }

    void TearDown() override { QDBusConnection::disconnectFromBus(QStringLiteral("stranger")); }

    PrivateSessionBus bus;
    SteppedClock clock;
    ShellClipboardReports reports{clock};
};

TEST_F(GnomeShellClipboardTest, OnlyTheShellsReportsAreKeptAndTheRightMovesWithItsName) {
    QDBusConnection kestrune = bus.connection();
    ShellCaller caller(kestrune);
    QSignalSpy owners(&caller, &ShellCaller::ownerChanged);
    GnomeShellClipboard object(caller, reports);
    ASSERT_TRUE(object.publish(kestrune));
    QDBusConnection shell = bus.secondConnection();
    QDBusConnection stranger =
        QDBusConnection::connectToBus(bus.address(), QStringLiteral("stranger"));
    const QString to = kestrune.baseService();

    // No shell on the bus: nobody's report counts, and the reader waits for none.
    EXPECT_EQ(clipboardChanged(shell, to, copyIn("org.example.Notes", 800'000'000)), denied);
    EXPECT_EQ(taken(800'000'000), std::nullopt);
    EXPECT_FALSE(reports.shellPresent());

    ASSERT_TRUE(shell.registerService(QString::fromLatin1(ShellCaller::gnomeShellName)));
    ASSERT_TRUE(owners.wait(timeout));
    EXPECT_TRUE(reports.shellPresent());
    EXPECT_EQ(clipboardChanged(stranger, to, copyIn("org.example.Forged", 900'000'000)), denied);
    EXPECT_EQ(clipboardChanged(shell, to, copyIn("org.example.Notes", 3'000)), "");
    EXPECT_EQ(taken(3'000), copyIn("org.example.Notes", 3'000));
    EXPECT_EQ(taken(900'000'000), std::nullopt);

    // The shell restarts as another connection: the old one loses the right.
    ASSERT_TRUE(shell.unregisterService(QString::fromLatin1(ShellCaller::gnomeShellName)));
    ASSERT_TRUE(stranger.registerService(QString::fromLatin1(ShellCaller::gnomeShellName)));
    while (caller.owner() != stranger.baseService()) {
        ASSERT_TRUE(owners.wait(timeout));
    }
    EXPECT_EQ(clipboardChanged(shell, to, copyIn("org.example.Forged", 950'000'000)), denied);
    EXPECT_EQ(clipboardChanged(stranger, to, copyIn("org.example.Editor", 5'000)), "");
    EXPECT_EQ(taken(5'000), copyIn("org.example.Editor", 5'000));
    EXPECT_EQ(taken(950'000'000), std::nullopt);

    // The shell leaves: nothing is awaited any more.
    ASSERT_TRUE(stranger.unregisterService(QString::fromLatin1(ShellCaller::gnomeShellName)));
    while (!caller.owner().isEmpty()) {
        ASSERT_TRUE(owners.wait(timeout));
    }
    EXPECT_FALSE(reports.shellPresent());
}

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune
