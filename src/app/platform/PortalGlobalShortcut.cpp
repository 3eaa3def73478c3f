/*
 * Obtains a global shortcut from the desktop portal and reports when it is pressed. The portal
 * answers in two stages: each call gets a reply, and the outcome follows as a Response signal on a
 * request object. Starting creates a session, its Response leads to binding the shortcut, and the
 * Response to that decides availability. At most one Response is awaited at a time, and its path
 * and slot are remembered so that it can be unsubscribed. Stopping undoes all this and raises a
 * generation number, which makes late replies harmless to a new start.
 */
#include "app/platform/PortalGlobalShortcut.h"

#include "app/platform/Log.h"
#include "app/platform/Translated.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QList>

#include <utility>

namespace kestrune {

namespace {

// One shortcut as the portal lists them: its id and its properties.
struct PortalShortcut {
    QString id;
    QVariantMap properties;
};

// Writes a structure of a string and a property map. The order of the fields fixes the D-Bus
// signature, and the reading operator below must follow the same order.
QDBusArgument& operator<<(QDBusArgument& argument, const PortalShortcut& shortcut) {
    argument.beginStructure();
    argument << shortcut.id << shortcut.properties;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, PortalShortcut& shortcut) {
    argument.beginStructure();
    argument >> shortcut.id >> shortcut.properties;
    argument.endStructure();
    return argument;
}

} // namespace

} // namespace kestrune

// The macro has to stand at global scope, which is why the namespace is closed and opened again
// around it.
Q_DECLARE_METATYPE(kestrune::PortalShortcut)

namespace kestrune {

namespace {

constexpr const char* objectPath = "/org/freedesktop/portal/desktop";
constexpr const char* interfaceName = "org.freedesktop.portal.GlobalShortcuts";
constexpr const char* requestInterface = "org.freedesktop.portal.Request";
// Limits the wait for the reply to a call; the Response signal that follows has no limit here.
constexpr int timeoutMilliseconds = 5000;

// Sent when binding and compared in the list of bound shortcuts and in each activation, so all
// three must use this one value.
const QString shortcutId = QStringLiteral("search-history");

QDBusMessage call(const QString& method) {
    return QDBusMessage::createMethodCall(QString::fromLatin1(PortalGlobalShortcut::serviceName),
                                          QString::fromLatin1(objectPath),
                                          QString::fromLatin1(interfaceName), method);
}

// Tokens name requests and sessions; each is new within the process.
QString newToken() {
    static std::uint64_t made = 0;
    return QStringLiteral("kestrune_%1").arg(++made);
}

// The portal names the object of a request after the caller and its token.
QString requestPathFor(const QDBusConnection& bus, const QString& token) {
    // A caller known on the bus as ":1.42" with the token "kestrune_1" gets the path
    // "/org/freedesktop/portal/desktop/request/1_42/kestrune_1": the colon is dropped and dots
    // become underscores, as a path element may not contain them.
    QString sender = bus.baseService().mid(1);
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    return QString::fromLatin1(objectPath) + QStringLiteral("/request/") + sender +
           QLatin1Char('/') + token;
}

// A session handle comes as a string from older portals, as an object path from newer ones.
QString pathText(const QVariant& value) {
    if (value.metaType() == QMetaType::fromType<QDBusObjectPath>()) {
        return value.value<QDBusObjectPath>().path();
    }
    return value.toString();
}

} // namespace

PortalGlobalShortcut::PortalGlobalShortcut(QDBusConnection bus, QObject* parent)
    : GlobalShortcut(parent), bus_(std::move(bus)) {
    // The signal hooks are matched to the slots' parameter types by name, known only once
    // registered.
    qRegisterMetaType<QDBusObjectPath>();
    qDBusRegisterMetaType<PortalShortcut>();
    qDBusRegisterMetaType<QList<PortalShortcut>>();
}

// Hands the session back while the bus connection still exists.
PortalGlobalShortcut::~PortalGlobalShortcut() {
    stop();
}

void PortalGlobalShortcut::start() {
    // Marks the object as started even when the bus is not connected, so a further start() does
    // nothing until stop() was called.
    if (std::exchange(started_, true) || !bus_.isConnected()) {
        return;
    }
    createSession();
}

void PortalGlobalShortcut::createSession() {
    const QString token = newToken();
    awaitResponse(token, SLOT(sessionCreated(uint, QVariantMap)));
    QDBusMessage creation = call(QStringLiteral("CreateSession"));
    // The first token names the request and must be the one awaited above; the second names the
    // session, whose handle arrives with the Response.
    creation << QVariantMap{{QStringLiteral("handle_token"), token},
                            {QStringLiteral("session_handle_token"), newToken()}};
    request(creation);
}

void PortalGlobalShortcut::request(const QDBusMessage& message) {
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(message, timeoutMilliseconds), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, generation = generation_](QDBusPendingCallWatcher* reply) {
                reply->deleteLater();
                // An error that belongs to a call made before stop() must not end the wait of a
                // later start(): with generation 0 captured and 1 current, it is ignored.
                if (generation == generation_ && reply->isError()) {
                    // No portal, or one without global shortcuts: no answer comes.
                    stopAwaiting();
                }
            });
}

void PortalGlobalShortcut::sessionCreated(uint response, const QVariantMap& results) {
    // This Response has arrived, so its subscription ends before the next request takes its place.
    stopAwaiting();
    session_ = pathText(results.value(QStringLiteral("session_handle")));
    // Any response other than 0 means refusal or failure. A missing handle turns into empty text
    // and is caught here too.
    if (response != 0 || session_.isEmpty()) {
        qCWarning(logInstance) << "The desktop portal gave no global shortcut session";
        return;
    }
    bus_.connect(QString::fromLatin1(serviceName), QString::fromLatin1(objectPath),
                 QString::fromLatin1(interfaceName), QStringLiteral("Activated"), this,
                 SLOT(shortcutActivated(QDBusObjectPath, QString, qulonglong, QVariantMap)));

    const QString token = newToken();
    awaitResponse(token, SLOT(shortcutsBound(uint, QVariantMap)));
    const QList<PortalShortcut> shortcuts{
        {shortcutId,
         // TRANSLATORS: the global shortcut's name, as the desktop's shortcut settings list it.
         {{QStringLiteral("description"), translated("Search History")},
          {QStringLiteral("preferred_trigger"), QStringLiteral("CTRL+SHIFT+space")}}}};
    QDBusMessage binding = call(QStringLiteral("BindShortcuts"));
    binding << QVariant::fromValue(QDBusObjectPath(session_)) << QVariant::fromValue(shortcuts)
            << QString() << QVariantMap{{QStringLiteral("handle_token"), token}};
    request(binding);
}

// Success alone is not enough: the portal lists the shortcuts it really bound, and only if ours is
// among them does the shortcut become available.
void PortalGlobalShortcut::shortcutsBound(uint response, const QVariantMap& results) {
    stopAwaiting();
    bool bound = false;
    if (response == 0) {
        const auto listed =
            qdbus_cast<QList<PortalShortcut>>(results.value(QStringLiteral("shortcuts")));
        for (const PortalShortcut& shortcut : listed) {
            bound = bound || shortcut.id == shortcutId;
        }
    }
    if (!bound) {
        qCWarning(logInstance) << "The desktop portal did not bind the search shortcut";
    }
    setAvailable(bound);
}

// Takes activations only for this session and this shortcut, and only once binding has succeeded.
// The unnamed parameters must stay, since the slot's signature is matched against the text given
// to SLOT.
void PortalGlobalShortcut::shortcutActivated(const QDBusObjectPath& session,
                                             const QString& shortcut, qulonglong,
                                             const QVariantMap&) {
    if (available_ && session.path() == session_ && shortcut == shortcutId) {
        emit activated();
    }
}

// Subscribes to the outcome of the request with this token, replacing any earlier wait. The path
// can be computed in advance because the caller chooses the token. Keeping the slot pointer is
// sound, as SLOT yields a string literal.
void PortalGlobalShortcut::awaitResponse(const QString& token, const char* slot) {
    stopAwaiting();
    requestPath_ = requestPathFor(bus_, token);
    requestSlot_ = slot;
    // Followed before the request is made: the portal may answer before its reply arrives.
    bus_.connect(QString::fromLatin1(serviceName), requestPath_,
                 QString::fromLatin1(requestInterface), QStringLiteral("Response"), this, slot);
}

// Disconnecting needs the same path and slot as connecting, hence the stored copies. Without a
// wait in progress this does nothing, so callers need not check first.
void PortalGlobalShortcut::stopAwaiting() {
    if (requestSlot_ != nullptr) {
        bus_.disconnect(QString::fromLatin1(serviceName), requestPath_,
                        QString::fromLatin1(requestInterface), QStringLiteral("Response"), this,
                        requestSlot_);
    }
    requestPath_.clear();
    requestSlot_ = nullptr;
}

void PortalGlobalShortcut::stop() {
    // Raised even when nothing was started, which does no harm: the number is only compared for
    // equality.
    ++generation_;
    if (!std::exchange(started_, false)) {
        return;
    }
    stopAwaiting();
    // Empty when no session was ever granted; then there is neither a subscription nor a session
    // to give back.
    if (!session_.isEmpty()) {
        bus_.disconnect(QString::fromLatin1(serviceName), QString::fromLatin1(objectPath),
                        QString::fromLatin1(interfaceName), QStringLiteral("Activated"), this,
                        SLOT(shortcutActivated(QDBusObjectPath, QString, qulonglong, QVariantMap)));
        // Gives the shortcut back; the reply is not awaited.
        bus_.asyncCall(
            QDBusMessage::createMethodCall(QString::fromLatin1(serviceName), session_,
                                           QStringLiteral("org.freedesktop.portal.Session"),
                                           QStringLiteral("Close")),
            timeoutMilliseconds);
        session_.clear();
    }
    setAvailable(false);
}

// Emits only on a real change, so a failed binding on an object that was never available stays
// silent.
void PortalGlobalShortcut::setAvailable(bool available) {
    if (available_ != available) {
        available_ = available;
        emit availableChanged();
    }
}

} // namespace kestrune
