#pragma once

#include "app/platform/SystemEvents.h"

#include <QDBusConnection>
#include <QDBusUnixFileDescriptor>
#include <QVariantMap>

#include <cstdint>

class QDBusPendingCallWatcher;

namespace kestrune {

// SystemEvents from systemd-logind (or elogind) on the given bus, and from Qt for the
// application's own activation.
//
// Sleep: while awake it holds a logind "delay" inhibitor for sleep; on PrepareForSleep(true) it
// emits willSleep() and then lets the inhibitor go, so the sleep waits for the slots; on
// PrepareForSleep(false) it takes a new inhibitor and emits didWake(). Session: it follows the
// Active property of this process's session (GetSessionByPID, else the "auto" session) and emits
// sessionBecameActive() or sessionResignedActive() when it turns true or false; its LockedHint
// property gives screenLocked() and screenUnlocked(). After a wake both are read again, and a
// change that went unannounced is announced then.
//
// Every D-Bus call is asynchronous. Without logind on the bus no sleep, wake or session events
// come; the application's activation still does.
class LogindSystemEvents final : public SystemEvents {
    Q_OBJECT

public:
    explicit LogindSystemEvents(QDBusConnection bus = QDBusConnection::systemBus(),
                                QObject* parent = nullptr);

    // Whether logind has granted the sleep inhibitor and it is still held.
    bool holdsSleepInhibitor() const { return inhibitor_.isValid(); }

private slots:
    void prepareForSleep(bool sleeping);
    void sessionPropertiesChanged(const QString& interface, const QVariantMap& changed,
                                  const QStringList& invalidated);

private:
    void takeSleepInhibitor();
    void findSession();
    void followSession(QDBusPendingCallWatcher* lookup, bool lastTry);
    // After a wake: the session's Active and LockedHint as they are, announced where they differ
    // from what was last announced (a change during the sleep may have gone unannounced).
    void readSessionState();
    void sessionState(const QVariant& active, const QVariant& locked);
    QDBusPendingCallWatcher* callManager(const QString& method, const QVariantList& arguments);

    QDBusConnection bus_;
    QDBusUnixFileDescriptor inhibitor_;
    // Raised at every sleep, so that an inhibitor granted for an earlier awake spell is let go.
    std::uint64_t awakeGeneration_ = 0;
    bool inhibitorRequested_ = false;
    QString sessionPath_;
    // The state last announced; until then, an active and unlocked session.
    bool active_ = true;
    bool locked_ = false;
};

} // namespace kestrune
