#pragma once

#include <QDBusContext>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

namespace kestrune {

// A stand-in for a notification service that takes every Notify call and never answers, as a
// hung one would. Export it at /org/freedesktop/Notifications on a test's own bus.
class SilentNotificationService : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    int calls = 0;

public slots:
    Q_SCRIPTABLE uint Notify(const QString&, uint, const QString&, const QString&, const QString&,
                             const QStringList&, const QVariantMap&, int) {
        ++calls;
        setDelayedReply(true);
        return 0;
    }
};

} // namespace kestrune
