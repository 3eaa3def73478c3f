#include "app/platform/GlobalShortcut.h"
#include "app/platform/KGlobalAccelShortcut.h"

#include "support/PrivateSessionBus.h"
#include "support/WaitUntil.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QEventLoop>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace kestrune {
namespace {

const QString kglobalaccel = QStringLiteral("org.kde.kglobalaccel");
const QString templatePath = QStringLiteral(KESTRUNE_DBUSMOCK_TEMPLATES "/kglobalaccel.py");

void waitFor(GlobalShortcut& shortcut, void (GlobalShortcut::*signal)()) {
    QEventLoop loop;
    QObject::connect(&shortcut, signal, &loop, &QEventLoop::quit);
    loop.exec();
}

class GlobalShortcutTest : public ::testing::Test {
protected:
    void SetUp() override {
        // No key grab of the machine's display gets in the way.
        qputenv("XDG_SESSION_TYPE", "tty");
    }

    void startKGlobalAccel(const QString& parameters = {}) {
        bus.startTemplate(templatePath, kglobalaccel, parameters);
    }

    // The user presses the key KGlobalAccel holds for the program.
    void press() {
        const QDBusMessage reply = bus.secondConnection().call(QDBusMessage::createMethodCall(
            kglobalaccel, QStringLiteral("/kglobalaccel"), QStringLiteral("org.kde.KGlobalAccel"),
            QStringLiteral("Press")));
        ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    }

    PrivateSessionBus bus;
};

TEST_F(GlobalShortcutTest, KGlobalAccelGivesTheKeyAndReportsItsPresses) {
    startKGlobalAccel();
    KGlobalAccelShortcut shortcut(bus.connection());
    int presses = 0;
    QObject::connect(&shortcut, &GlobalShortcut::activated, [&presses] { ++presses; });
    shortcut.start();
    waitFor(shortcut, &GlobalShortcut::availableChanged);
    ASSERT_TRUE(shortcut.available());
    // The bus answers the shortcut's connection in order, so once this call returns it has taken
    // the match rule for the key's signal the shortcut sent before.
    ASSERT_TRUE(bus.connection().interface()->isServiceRegistered(kglobalaccel));

    press();
    waitFor(shortcut, &GlobalShortcut::activated);
    EXPECT_EQ(presses, 1);

    const auto assigned = bus.methodCalls(kglobalaccel, QStringLiteral("/kglobalaccel"),
                                          QStringLiteral("setShortcut"));
    ASSERT_EQ(assigned.size(), 1U);
    EXPECT_EQ(
        qdbus_cast<QList<int>>(assigned[0][1]),
        QList<int>{
            QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_Space).toCombined()});

    shortcut.stop();
    EXPECT_FALSE(shortcut.available());
}

// What the shortcut warns of, caught while a test runs.
std::vector<std::string> warnings;

void keepWarning(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type == QtWarningMsg) {
        warnings.push_back(message.toStdString());
    }
}

TEST_F(GlobalShortcutTest, AKeyHeldByAnotherProgramLeavesTheShortcutUnavailable) {
    startKGlobalAccel(QStringLiteral("{\"taken\": true}"));
    warnings.clear();
    const QtMessageHandler previous = qInstallMessageHandler(keepWarning);
    KGlobalAccelShortcut shortcut(bus.connection());
    shortcut.start();
    const bool warned = waitUntil([] {
        return std::any_of(warnings.begin(), warnings.end(), [](const std::string& text) {
            return text.find("taken") != std::string::npos;
        });
    });
    qInstallMessageHandler(previous);
    ASSERT_TRUE(warned);
    EXPECT_FALSE(shortcut.available());
    EXPECT_TRUE(bus.methodCalls(kglobalaccel, QStringLiteral("/kglobalaccel"),
                                QStringLiteral("getComponent"))
                    .empty())
        << "nothing listens for a key the program does not hold";
    shortcut.stop();
}

TEST_F(GlobalShortcutTest, TheDesktopsChoiceTakesKGlobalAccelWhenItAppearsLater) {
    std::unique_ptr<GlobalShortcut> shortcut = desktopGlobalShortcut(bus.connection());
    shortcut->start();
    EXPECT_FALSE(shortcut->available());

    startKGlobalAccel();
    if (!shortcut->available()) {
        waitFor(*shortcut, &GlobalShortcut::availableChanged);
    }
    EXPECT_TRUE(shortcut->available());
    shortcut->stop();
    EXPECT_FALSE(shortcut->available());
}

TEST_F(GlobalShortcutTest, WithoutAnyFacilityTheKeyIsUnavailable) {
    std::unique_ptr<GlobalShortcut> shortcut =
        desktopGlobalShortcut(QDBusConnection(QStringLiteral("none")));
    shortcut->start();
    EXPECT_FALSE(shortcut->available());
    shortcut->stop();
}

} // namespace
} // namespace kestrune
