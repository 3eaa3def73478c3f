/*
 * Finds a display name by asking the hostname service over D-Bus and handing the answer, or its
 * absence, to chooseComputerName. An error, a timeout or an unexpected type all leave the pretty
 * name absent, so the caller gets a name in each of these cases.
 */
#include "app/platform/ComputerName.h"
#include "core/platform/Translate.h"

#include <QCoroDBusPendingCall>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QSysInfo>

namespace kestrune {

namespace {

constexpr int lookUpTimeoutMilliseconds = 1000;

std::string trimmed(const std::string& text) {
    return QString::fromStdString(text).trimmed().toStdString();
}

} // namespace

std::string chooseComputerName(const std::optional<std::string>& prettyName,
                               const std::string& hostName) {
    // Trimming serves only the test for emptiness: a name of blanks counts as unset, while " Desk
    // " is returned with its spaces.
    if (prettyName && !trimmed(*prettyName).empty()) {
        return *prettyName;
    }
    if (!trimmed(hostName).empty()) {
        return hostName;
    }
    return translate("This Computer");
}

// The arguments are taken by value because hostName is read after the wait, when a caller's string
// could be gone.
QCoro::Task<std::string> lookUpComputerName(QDBusConnection bus, std::string hostName) {
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.hostname1"), QStringLiteral("/org/freedesktop/hostname1"),
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    call << QStringLiteral("org.freedesktop.hostname1") << QStringLiteral("PrettyHostname");
    QDBusPendingCall pending = bus.asyncCall(call, lookUpTimeoutMilliseconds);
    const QDBusMessage reply = co_await pending;
    std::optional<std::string> pretty;
    if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()) {
        // The Properties interface wraps the value in a D-Bus variant, which has to be opened
        // before its type can be checked.
        const QVariant value = reply.arguments().constFirst().value<QDBusVariant>().variant();
        if (value.typeId() == QMetaType::QString) {
            pretty = value.toString().toStdString();
        }
    }
    co_return chooseComputerName(pretty, hostName);
}

QCoro::Task<std::string> lookUpComputerName() {
    return lookUpComputerName(QDBusConnection::systemBus(),
                              QSysInfo::machineHostName().toStdString());
}

} // namespace kestrune
