#pragma once

#include "app/platform/GnomeStatusItem.h"

#include <QDBusConnection>
#include <QDBusMessage>

namespace kestrune {

// Calls the status item's `method` exported by `service` from `from`, as the shell would. The
// object answers on this thread, so the call waits with the event loop running.
inline QDBusMessage callStatusItem(QDBusConnection from, const QString& service,
                                   const QString& method, const QVariantList& arguments = {}) {
    QDBusMessage message =
        QDBusMessage::createMethodCall(service, QString::fromLatin1(GnomeStatusItem::objectPath),
                                       QString::fromLatin1(GnomeStatusItem::interfaceName), method);
    message.setArguments(arguments);
    return from.call(message, QDBus::BlockWithGui, 5000);
}

} // namespace kestrune
