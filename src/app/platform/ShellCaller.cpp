/*
 * Learns which connection owns the shell's bus name and checks callers against it. The owner comes
 * from one asynchronous question at construction and from the watcher afterwards; both go through
 * setOwner(), which emits ownerChanged() for a real change. Exported objects call admits() at the
 * start of a slot.
 */
#include "app/platform/ShellCaller.h"

#include <QDBusContext>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

namespace kestrune {

ShellCaller::ShellCaller(QDBusConnection bus, const QString& shellName, QObject* parent)
    : QObject(parent), bus_(std::move(bus)), shellName_(shellName),
      watcher_(shellName, bus_, QDBusServiceWatcher::WatchForOwnerChange) {
    connect(&watcher_, &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString&, const QString&, const QString& newOwner) {
                changeSeen_ = true;
                setOwner(newOwner);
            });
    if (!bus_.isConnected()) {
        return;
    }
    QDBusMessage ask = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetNameOwner"));
    ask << shellName_;
    auto* pending = new QDBusPendingCallWatcher(bus_.asyncCall(ask), this);
    connect(pending, &QDBusPendingCallWatcher::finished, this,
            [this](QDBusPendingCallWatcher* call) {
                const QDBusPendingReply<QString> reply = *call;
                call->deleteLater();
                // If the shell restarts before the reply is handled, the watcher has already set
                // the newer owner and the reply is ignored. An error reply leaves the owner empty.
                if (!changeSeen_ && reply.isValid()) {
                    setOwner(reply.value());
                }
            });
}

bool ShellCaller::allows(const QString& sender) const {
    // The test for an empty owner matters: without it, a message with an empty sender would match
    // while the owner is unknown.
    return !owner_.isEmpty() && sender == owner_;
}

bool ShellCaller::admits(const QDBusContext& call) const {
    if (allows(call.message().service())) {
        return true;
    }
    // Sends the error itself, so the calling slot just returns on false.
    call.sendErrorReply(QDBusError::AccessDenied,
                        QStringLiteral("Only %1 may call this object.").arg(shellName_));
    return false;
}

void ShellCaller::setOwner(const QString& owner) {
    if (owner == owner_) {
        return;
    }
    owner_ = owner;
    emit ownerChanged(owner_);
}

} // namespace kestrune
