/*
 * Turns logind's D-Bus signals and replies into the sleep, wake, session and lock signals of
 * SystemEvents. The constructor subscribes to PrepareForSleep and then starts two independent
 * asynchronous chains: one asks for the sleep inhibitor, the other resolves the session's object
 * path and subscribes to its property changes. Values from a change signal and from the reading
 * after a wake both end in sessionState(), which updates active_ and locked_ and emits.
 * awakeGeneration_ ties a reply to the awake spell in which it was asked for, so that one arriving
 * across a sleep is dropped.
 */
#include "app/platform/LogindSystemEvents.h"
#include "app/platform/Translated.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QGuiApplication>
#include <QPointer>

namespace kestrune {
namespace {

const QString logindService = QStringLiteral("org.freedesktop.login1");
const QString managerPath = QStringLiteral("/org/freedesktop/login1");
const QString managerInterface = QStringLiteral("org.freedesktop.login1.Manager");
const QString sessionInterface = QStringLiteral("org.freedesktop.login1.Session");
const QString propertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");

// logind answers at once when it runs; this only bounds a hung bus.
constexpr int callTimeoutMilliseconds = 10000;

} // namespace

LogindSystemEvents::LogindSystemEvents(QDBusConnection bus, QObject* parent)
    : SystemEvents(parent), bus_(std::move(bus)) {
    // Subscribed before the inhibitor is requested, so that a sleep beginning while the request is
    // under way is noticed and its late grant can be dropped.
    bus_.connect(logindService, managerPath, managerInterface, QStringLiteral("PrepareForSleep"),
                 this, SLOT(prepareForSleep(bool)));
    takeSleepInhibitor();
    findSession();
    if (auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        connect(application, &QGuiApplication::applicationStateChanged, this,
                [this](Qt::ApplicationState state) {
                    if (state == Qt::ApplicationActive) {
                        emit applicationBecameActive();
                    }
                });
    }
}

void LogindSystemEvents::prepareForSleep(bool sleeping) {
    if (!sleeping) {
        // The sleep branch has cleared both inhibitor_ and inhibitorRequested_, so this request
        // passes the guard in takeSleepInhibitor().
        takeSleepInhibitor();
        emit didWake();
        readSessionState();
        return;
    }
    // A request sent in generation 0 and answered after this line finds 1 and is ignored; the wake
    // then asks again under generation 1.
    ++awakeGeneration_;
    // The ignored reply does not lower this flag, so it is lowered here; otherwise the request at
    // the next wake would be skipped.
    inhibitorRequested_ = false;
    // A slot of willSleep() may delete this object; the pointer is null then and inhibitor_ is not
    // touched.
    const QPointer<LogindSystemEvents> self(this);
    emit willSleep();
    if (self) {
        // Closing our descriptor tells logind this application is ready for the sleep.
        inhibitor_ = QDBusUnixFileDescriptor();
    }
}

void LogindSystemEvents::takeSleepInhibitor() {
    if (inhibitor_.isValid() || inhibitorRequested_) {
        return;
    }
    inhibitorRequested_ = true;
    QDBusPendingCallWatcher* request = callManager(
        QStringLiteral("Inhibit"),
        {QStringLiteral("sleep"), QStringLiteral("Kestrune"),
         // TRANSLATORS: why Kestrune delays sleep, as the system lists it to the user.
         translated("Recording sleep in the activity history"), QStringLiteral("delay")});
    connect(request, &QDBusPendingCallWatcher::finished, this,
            [this, generation = awakeGeneration_](QDBusPendingCallWatcher* call) {
                call->deleteLater();
                // Granted after a sleep began: keeping it would only hold that sleep back. The
                // descriptor closes with the reply.
                if (generation != awakeGeneration_) {
                    return;
                }
                // Lowered for an error reply too, so the next wake tries again.
                inhibitorRequested_ = false;
                const QDBusPendingReply<QDBusUnixFileDescriptor> reply = *call;
                if (reply.isValid()) {
                    // The wrapper is reference counted: the descriptor stays open after the reply
                    // is gone, until inhibitor_ is reset.
                    inhibitor_ = reply.value();
                }
            });
}

void LogindSystemEvents::findSession() {
    // The pid is cast because logind takes a 32-bit unsigned argument; a qint64 would be sent as
    // another D-Bus type and not match the method's signature.
    QDBusPendingCallWatcher* lookup =
        callManager(QStringLiteral("GetSessionByPID"),
                    {QVariant::fromValue(static_cast<uint>(QCoreApplication::applicationPid()))});
    connect(lookup, &QDBusPendingCallWatcher::finished, this,
            [this](QDBusPendingCallWatcher* call) { followSession(call, false); });
}

// Handles the answers of both lookups. The first failure asks for the "auto" session with lastTry
// set; a second one ends the search and leaves sessionPath_ empty, which readSessionState() takes
// as no session.
void LogindSystemEvents::followSession(QDBusPendingCallWatcher* lookup, bool lastTry) {
    lookup->deleteLater();
    const QDBusPendingReply<QDBusObjectPath> reply = *lookup;
    if (!reply.isValid()) {
        if (lastTry) {
            return;
        }
        // Not started inside a session (a user service, say): the user's display session.
        QDBusPendingCallWatcher* fallback =
            callManager(QStringLiteral("GetSession"), {QStringLiteral("auto")});
        connect(fallback, &QDBusPendingCallWatcher::finished, this,
                [this](QDBusPendingCallWatcher* call) { followSession(call, true); });
        return;
    }
    sessionPath_ = reply.value().path();
    bus_.connect(logindService, sessionPath_, propertiesInterface,
                 QStringLiteral("PropertiesChanged"), this,
                 SLOT(sessionPropertiesChanged(QString, QVariantMap, QStringList)));
}

void LogindSystemEvents::sessionPropertiesChanged(const QString& interface,
                                                  const QVariantMap& changed,
                                                  const QStringList& /*invalidated*/) {
    if (interface != sessionInterface) {
        return;
    }
    // A property missing from the map gives an invalid QVariant, which sessionState() skips.
    sessionState(changed.value(QStringLiteral("Active")),
                 changed.value(QStringLiteral("LockedHint")));
}

// Emits for every bool it is given, without comparing it with the stored one. With only LockedHint
// = true in a change, the active half is skipped and screenLocked() is emitted.
void LogindSystemEvents::sessionState(const QVariant& active, const QVariant& locked) {
    // The type check keeps a missing value from being read as false and announced as a resigned
    // session.
    if (active.metaType() == QMetaType::fromType<bool>()) {
        active_ = active.toBool();
        if (active_) {
            emit sessionBecameActive();
        } else {
            emit sessionResignedActive();
        }
    }
    if (locked.metaType() == QMetaType::fromType<bool>()) {
        locked_ = locked.toBool();
        if (locked_) {
            emit screenLocked();
        } else {
            emit screenUnlocked();
        }
    }
}

void LogindSystemEvents::readSessionState() {
    if (sessionPath_.isEmpty()) {
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        logindService, sessionPath_, propertiesInterface, QStringLiteral("GetAll"));
    call << sessionInterface;
    auto* reading =
        new QDBusPendingCallWatcher(bus_.asyncCall(call, callTimeoutMilliseconds), this);
    connect(reading, &QDBusPendingCallWatcher::finished, this,
            [this, generation = awakeGeneration_](QDBusPendingCallWatcher* call) {
                call->deleteLater();
                const QDBusPendingReply<QVariantMap> reply = *call;
                // A sleep that began meanwhile is followed by a wake that reads again.
                if (generation != awakeGeneration_ || !reply.isValid()) {
                    return;
                }
                const QVariantMap state = reply.value();
                const QVariant active = state.value(QStringLiteral("Active"));
                const QVariant locked = state.value(QStringLiteral("LockedHint"));
                // Blanks whatever is already known: Active = true with active_ true passes nothing
                // on, while LockedHint = true with locked_ false leads to screenLocked() alone.
                const auto differs = [](const QVariant& value, bool known) {
                    return value.metaType() == QMetaType::fromType<bool>() &&
                           value.toBool() != known;
                };
                sessionState(differs(active, active_) ? active : QVariant(),
                             differs(locked, locked_) ? locked : QVariant());
            });
}

// Returns at once; the caller connects to finished() and must delete the watcher there. Being a
// child of this object, a watcher still waiting goes away with it.
QDBusPendingCallWatcher* LogindSystemEvents::callManager(const QString& method,
                                                         const QVariantList& arguments) {
    QDBusMessage call =
        QDBusMessage::createMethodCall(logindService, managerPath, managerInterface, method);
    call.setArguments(arguments);
    return new QDBusPendingCallWatcher(bus_.asyncCall(call, callTimeoutMilliseconds), this);
}

} // namespace kestrune
