/*
 * Shows desktop notifications over D-Bus and passes on what happens to the last one shown. The
 * call is asynchronous; its answer supplies the notification's id and the bus connection that sent
 * it. Signals arriving later are matched against both, and those that fit become the class's own
 * signals. Until an answer has come, nothing matches.
 */
#include "app/platform/Notifications.h"

#include "app/platform/Log.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QStringList>
#include <QVariantMap>

namespace kestrune {

namespace {

constexpr const char* objectPath = "/org/freedesktop/Notifications";
// The desktop entry's name, which the desktop finds the icon and the settings of the
// application's notifications by, whatever the build's own identifier.
constexpr const char* desktopEntry = "org.kestrune.Kestrune";

QString qt(const std::string& text) {
    return QString::fromStdString(text);
}

} // namespace

FreedesktopNotifications::FreedesktopNotifications(QDBusConnection bus, QObject* parent)
    : Notifications(parent), bus_(std::move(bus)) {
    if (!bus_.isConnected()) {
        return;
    }
    // No sender in the match: the sender is checked here, against the connection that answered.
    const QString path = QString::fromLatin1(objectPath);
    const QString interface = QString::fromLatin1(serviceName);
    bus_.connect(QString(), path, interface, QStringLiteral("ActionInvoked"), this,
                 SLOT(actionSignal(QDBusMessage)));
    bus_.connect(QString(), path, interface, QStringLiteral("NotificationClosed"), this,
                 SLOT(closedSignal(QDBusMessage)));
}

void FreedesktopNotifications::notify(const DesktopNotification& notification) {
    if (!bus_.isConnected()) {
        return;
    }
    QStringList actions;
    // The service expects one flat list alternating key and label: two actions make four strings.
    for (const auto& [key, label] : notification.actions) {
        actions << qt(key) << qt(label);
    }
    const QVariantMap hints{{QStringLiteral("desktop-entry"), QString::fromLatin1(desktopEntry)}};
    QDBusMessage call = QDBusMessage::createMethodCall(
        QString::fromLatin1(serviceName), QString::fromLatin1(objectPath),
        QString::fromLatin1(serviceName), QStringLiteral("Notify"));
    // The 0 asks for a new notification instead of replacing one, and the -1 leaves the display
    // time to the service. The explicit types matter, as D-Bus checks the signature of the
    // arguments.
    call << QStringLiteral("Kestrune") << uint(0) << QString::fromLatin1(desktopEntry)
         << qt(notification.summary) << qt(notification.body) << actions << hints << int(-1);
    auto* pending = new QDBusPendingCallWatcher(bus_.asyncCall(call, timeoutMilliseconds), this);
    connect(pending, &QDBusPendingCallWatcher::finished, this,
            [this](QDBusPendingCallWatcher* answer) {
                const QDBusPendingReply<uint> reply = *answer;
                answer->deleteLater();
                if (!reply.isValid()) {
                    qCInfo(logInstance) << "No notification was shown:" << reply.error().message();
                    return;
                }
                // The sender of the reply is a unique connection name, the same form in which
                // signals carry their sender, so the two can be compared directly.
                daemon_ = reply.reply().service();
                shown_ = reply.value();
            });
}

// The type is checked before the value because toUInt would also convert other types, such as the
// text "7". The check for an empty list must precede the access to its first element.
bool FreedesktopNotifications::fromShownNotification(const QDBusMessage& message) const {
    const QList<QVariant> arguments = message.arguments();
    return shown_ && !daemon_.isEmpty() && message.service() == daemon_ && !arguments.isEmpty() &&
           arguments.at(0).metaType() == QMetaType::fromType<uint>() &&
           arguments.at(0).toUInt() == *shown_;
}

void FreedesktopNotifications::actionSignal(const QDBusMessage& message) {
    // The second argument is the key of the chosen action, as given in notify().
    if (fromShownNotification(message) && message.arguments().size() >= 2) {
        emit actionInvoked(message.arguments().at(1).toString());
    }
}

void FreedesktopNotifications::closedSignal(const QDBusMessage& message) {
    if (fromShownNotification(message)) {
        // Cleared before the signal, so that receivers already see no shown id and a repeated
        // close for the same id is ignored.
        shown_.reset();
        emit closed();
    }
}

} // namespace kestrune
