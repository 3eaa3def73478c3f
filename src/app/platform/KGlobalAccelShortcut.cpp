/*
 * Claims one global key over D-Bus and turns its press signal into activated(). start() launches a
 * coroutine that makes three calls in turn: register the action, ask for the key, look up the
 * component's object path; each needs the one before to succeed. Only then is the press signal
 * connected and availability reported. stop() undoes this and, through the generation counter,
 * also ends a coroutine that is still waiting for a reply.
 */
#include "app/platform/KGlobalAccelShortcut.h"

#include "app/platform/Log.h"
#include "app/platform/Translated.h"

#include <QCoroDBusPendingCall>
#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QKeySequence>
#include <QPointer>

#include <cstdint>
#include <utility>

namespace kestrune {

namespace {

constexpr const char* objectPath = "/kglobalaccel";
constexpr const char* interfaceName = "org.kde.KGlobalAccel";
constexpr const char* componentInterface = "org.kde.kglobalaccel.Component";
// Applies to each call separately, so three slow replies can take up to 15 seconds in all, without
// blocking the thread.
constexpr int timeoutMilliseconds = 5000;
// setShortcut's flags: take the given key now, without loading a stored one.
constexpr uint setPresent = 2;
constexpr uint noAutoloading = 4;

// Sent at registration and compared again in pressed(), so both places must use the same strings.
const QString component = QStringLiteral("kestrune");
const QString action = QStringLiteral("search-history");

// The action's identity: component and action, each by name and by shown name.
QStringList actionId() {
    // TRANSLATORS: the global shortcut's name, as the desktop's shortcut settings list it.
    return {component, action, QStringLiteral("Kestrune"), translated("Search History")};
}

// The modifiers and the key packed into one integer: 0x04000000 (Ctrl) | 0x02000000 (Shift) | 0x20
// (Space) = 0x06000020.
int shortcutKey() {
    return QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_Space).toCombined();
}

QDBusMessage call(const QString& method) {
    return QDBusMessage::createMethodCall(QString::fromLatin1(KGlobalAccelShortcut::serviceName),
                                          QString::fromLatin1(objectPath),
                                          QString::fromLatin1(interfaceName), method);
}

} // namespace

KGlobalAccelShortcut::KGlobalAccelShortcut(QDBusConnection bus, QObject* parent)
    : GlobalShortcut(parent), bus_(std::move(bus)) {}

KGlobalAccelShortcut::~KGlobalAccelShortcut() {
    stop();
}

void KGlobalAccelShortcut::start() {
    // A failed registration leaves started_ set, so trying again takes a stop() first.
    if (std::exchange(started_, true)) {
        return;
    }
    // Runs on by itself and guards itself.
    QCoro::Task<> registering = registerAction();
}

QCoro::Task<> KGlobalAccelShortcut::registerAction() {
    const std::uint64_t generation = generation_;
    QPointer<KGlobalAccelShortcut> self(this);
    QDBusMessage registration = call(QStringLiteral("doRegister"));
    registration << actionId();
    QDBusPendingCall registered = bus_.asyncCall(registration, timeoutMilliseconds);
    const QDBusMessage registeredReply = co_await registered;
    // The object may have been destroyed during the wait, so self is tested before generation_,
    // which is a member, is read.
    if (!self || generation != generation_) {
        co_return;
    }
    if (registeredReply.type() != QDBusMessage::ReplyMessage) {
        qCWarning(logInstance) << "KGlobalAccel refused the search action:"
                               << registeredReply.errorMessage();
        co_return;
    }

    QDBusMessage assignment = call(QStringLiteral("setShortcut"));
    assignment << actionId() << QVariant::fromValue(QList<int>{shortcutKey()})
               << uint(setPresent | noAutoloading);
    QDBusPendingCall assigned = bus_.asyncCall(assignment, timeoutMilliseconds);
    const QDBusMessage assignedReply = co_await assigned;
    if (!self || generation != generation_) {
        co_return;
    }
    // An error or an empty reply becomes an empty list and so ends like a key that was not
    // granted.
    const QList<int> keys =
        assignedReply.type() == QDBusMessage::ReplyMessage && !assignedReply.arguments().isEmpty()
            ? qdbus_cast<QList<int>>(assignedReply.arguments().at(0))
            : QList<int>{};
    if (!keys.contains(shortcutKey())) {
        qCWarning(logInstance) << "Ctrl+Shift+Space is taken in KGlobalAccel";
        co_return;
    }

    QDBusMessage lookup = call(QStringLiteral("getComponent"));
    lookup << component;
    QDBusPendingCall found = bus_.asyncCall(lookup, timeoutMilliseconds);
    const QDBusMessage foundReply = co_await found;
    if (!self || generation != generation_ || foundReply.type() != QDBusMessage::ReplyMessage ||
        foundReply.arguments().isEmpty()) {
        co_return;
    }
    // Kept as a member because stop() needs the same path to disconnect.
    componentPath_ = qdbus_cast<QDBusObjectPath>(foundReply.arguments().at(0)).path();
    const bool following = bus_.connect(
        QString::fromLatin1(serviceName), componentPath_, QString::fromLatin1(componentInterface),
        QStringLiteral("globalShortcutPressed"), this, SLOT(pressed(QString, QString, qlonglong)));
    setAvailable(following);
}

void KGlobalAccelShortcut::stop() {
    // Raised even when nothing is started. After start, stop, start, the first coroutine holds 0
    // while the member is 1, so it quits although started_ is true again.
    ++generation_;
    if (!std::exchange(started_, false)) {
        return;
    }
    if (!componentPath_.isEmpty()) {
        bus_.disconnect(QString::fromLatin1(serviceName), componentPath_,
                        QString::fromLatin1(componentInterface),
                        QStringLiteral("globalShortcutPressed"), this,
                        SLOT(pressed(QString, QString, qlonglong)));
        componentPath_.clear();
    }
    // Read before setAvailable(false) below clears it.
    if (available_) {
        // Gives the key back; the reply is not awaited.
        QDBusMessage release = call(QStringLiteral("setInactive"));
        release << actionId();
        bus_.asyncCall(release, timeoutMilliseconds);
    }
    setAvailable(false);
}

// The signal covers the whole component, so presses of other actions are filtered out here.
void KGlobalAccelShortcut::pressed(const QString& pressedComponent, const QString& pressedAction,
                                   qlonglong) {
    if (pressedComponent == component && pressedAction == action) {
        emit activated();
    }
}

// Stores the value before emitting, so a slot that asks available() sees the new state.
void KGlobalAccelShortcut::setAvailable(bool available) {
    if (available_ != available) {
        available_ = available;
        emit availableChanged();
    }
}

} // namespace kestrune
