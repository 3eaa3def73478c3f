/*
 * Keeps one GnomeShellReading in step with the shell through a chain of asynchronous calls: a new
 * owner resets the reading, the shell's version is read next, and that version picks the UUID
 * under which the extension's info is asked for. The constructor asks nothing itself; the chain
 * starts with ownerChanged. Info from a reply and from a state signal meets in takeInfo, and
 * changes after construction pass through setReading, which tells listeners. Pending calls carry
 * the generation they were started in, so an answer that outlives its owner cannot alter the
 * reading.
 */
#include "app/platform/GnomeShellExtensions.h"

#include "app/platform/Log.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace kestrune {

namespace {

const QString shellName = QString::fromLatin1(ShellCaller::gnomeShellName);
const QString shellPath = QStringLiteral("/org/gnome/Shell");
const QString extensionsInterface = QStringLiteral("org.gnome.Shell.Extensions");

// "43.9" → 43, "45.rc" → 45; nothing for a text that does not start with a number.
std::optional<int> majorOf(const QString& version) {
    bool number = false;
    // A text without a dot is taken whole, so "46" gives 46; "0.9" parses as 0 and is refused,
    // since a major version must be above zero.
    const int major = version.section(QLatin1Char('.'), 0, 0).toInt(&number);
    return number && major > 0 ? std::optional<int>(major) : std::nullopt;
}

// A number the shell may send as a double, an integer or a text.
std::optional<double> numberOf(const QVariant& value) {
    bool number = false;
    const double read = value.toDouble(&number);
    // A text such as "nan" converts without error, but NaN is unequal to itself: a reading that
    // held one would never match its own copy, and setReading would emit changed() each time.
    return number && std::isfinite(read) ? std::optional<double>(read) : std::nullopt;
}

// An a{sv} that arrived undemarshalled.
QVariantMap mapOf(const QVariant& value) {
    // A map nested in a message reaches Qt as a QDBusArgument still to be read. Other values go
    // through toMap(), which gives an empty map for what is not a map.
    if (value.canConvert<QDBusArgument>()) {
        QVariantMap map;
        value.value<QDBusArgument>() >> map;
        return map;
    }
    return value.toMap();
}

} // namespace

QString kestruneExtensionUuid(int shellMajor) {
    return QString::fromLatin1(shellMajor < 45 ? KESTRUNE_GNOME_LEGACY_UUID : KESTRUNE_GNOME_UUID);
}

int shippedExtensionVersion() {
    return KESTRUNE_GNOME_EXTENSION_VERSION;
}

BusGnomeShellExtensions::BusGnomeShellExtensions(QDBusConnection bus, bool waylandSession,
                                                 QObject* parent)
    : GnomeShellExtensions(parent), bus_(std::move(bus)), shell_(bus_) {
    // Set before the bus is checked, so the session's type is right even when there is no bus and
    // nothing else is ever read.
    reading_.waylandSession = waylandSession;
    if (!bus_.isConnected()) {
        return;
    }
    connect(&shell_, &ShellCaller::ownerChanged, this, &BusGnomeShellExtensions::setOwner);
    // The sender is checked here, against the shell's owner.
    bus_.connect(QString(), shellPath, extensionsInterface, QStringLiteral("ExtensionStateChanged"),
                 this, SLOT(stateSignal(QDBusMessage)));
}

bool BusGnomeShellExtensions::waylandFromEnvironment() {
    const char* type = std::getenv("XDG_SESSION_TYPE");
    // An unset variable counts as not Wayland; the null test must come first because strcmp may
    // not be given null.
    return type != nullptr && std::strcmp(type, "wayland") == 0;
}

void BusGnomeShellExtensions::setOwner(const QString& owner) {
    // Raised also when the name is lost (empty owner), so that calls still pending for the old
    // owner fail their generation check.
    ++generation_;
    GnomeShellReading fresh;
    // The session's type comes from the constructor, not the shell, so it alone is carried over;
    // version, state and extensionRead fall back to their defaults.
    fresh.waylandSession = reading_.waylandSession;
    fresh.onGnome = !owner.isEmpty();
    // Listeners hear of the new owner before its version is known: onGnome can be true while
    // shellMajor is still absent.
    setReading(fresh);
    if (fresh.onGnome) {
        readVersion();
    }
}

void BusGnomeShellExtensions::readVersion() {
    QDBusMessage get = QDBusMessage::createMethodCall(
        shellName, shellPath, QStringLiteral("org.freedesktop.DBus.Properties"),
        QStringLiteral("Get"));
    get << shellName << QStringLiteral("ShellVersion");
    auto* pending = new QDBusPendingCallWatcher(bus_.asyncCall(get, timeoutMilliseconds), this);
    connect(pending, &QDBusPendingCallWatcher::finished, this,
            [this, generation = generation_](QDBusPendingCallWatcher* call) {
                const QDBusPendingReply<QDBusVariant> reply = *call;
                // deleteLater, not delete, because this runs inside the watcher's own finished
                // signal; `reply` keeps its own hold on the result.
                call->deleteLater();
                if (generation != generation_) {
                    return;
                }
                if (!reply.isValid()) {
                    qCInfo(logInstance)
                        << "GNOME Shell did not tell its version:" << reply.error().message();
                    return;
                }
                // Starts from the current reading so that onGnome and waylandSession survive; only
                // the version is replaced.
                GnomeShellReading read = reading_;
                read.shellMajor = majorOf(reply.value().variant().toString());
                setReading(read);
                // With a version that cannot be parsed the chain ends here: no UUID can be chosen,
                // and enable() does nothing either.
                if (read.shellMajor) {
                    readExtension();
                }
            });
}

void BusGnomeShellExtensions::readExtension() {
    if (!reading_.shellMajor) {
        return;
    }
    QDBusMessage get = QDBusMessage::createMethodCall(shellName, shellPath, extensionsInterface,
                                                      QStringLiteral("GetExtensionInfo"));
    get << kestruneExtensionUuid(*reading_.shellMajor);
    auto* pending = new QDBusPendingCallWatcher(bus_.asyncCall(get, timeoutMilliseconds), this);
    connect(pending, &QDBusPendingCallWatcher::finished, this,
            [this, generation = generation_](QDBusPendingCallWatcher* call) {
                const QDBusMessage reply = call->reply();
                call->deleteLater();
                // A failed or empty answer changes nothing: extensionRead stays false on a first
                // read, and a later read keeps the info already held.
                if (generation != generation_ || reply.type() != QDBusMessage::ReplyMessage ||
                    reply.arguments().isEmpty()) {
                    return;
                }
                takeInfo(mapOf(reply.arguments().at(0)));
            });
}

void BusGnomeShellExtensions::takeInfo(const QVariantMap& info) {
    GnomeShellReading read = reading_;
    // Set even for an empty map, which then reads as an extension the shell does not know: state
    // and version are both absent.
    read.extensionRead = true;
    read.state = info.contains(QStringLiteral("state"))
                     ? numberOf(info.value(QStringLiteral("state")))
                     : std::nullopt;
    read.version.reset();
    if (const std::optional<double> version = numberOf(info.value(QStringLiteral("version")))) {
        // The shell's number is read as a double and its fraction dropped, so 7.0 is kept as 7.
        read.version = int(*version);
    }
    setReading(read);
}

void BusGnomeShellExtensions::stateSignal(const QDBusMessage& message) {
    const QList<QVariant> arguments = message.arguments();
    // The order matters: the version must be known before it is dereferenced, and both arguments
    // must exist before they are read. A signal that comes before the version is dropped without
    // loss, as readExtension fetches the state once the version is there.
    if (!shell_.allows(message.service()) || !reading_.shellMajor || arguments.size() < 2 ||
        arguments.at(0).toString() != kestruneExtensionUuid(*reading_.shellMajor)) {
        return;
    }
    takeInfo(mapOf(arguments.at(1)));
}

void BusGnomeShellExtensions::enable() {
    // The UUID depends on the version, so without one there is nothing to name in the call.
    if (!reading_.shellMajor || shell_.owner().isEmpty()) {
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(shellName, shellPath, extensionsInterface,
                                                       QStringLiteral("EnableExtension"));
    call << kestruneExtensionUuid(*reading_.shellMajor);
    auto* pending = new QDBusPendingCallWatcher(bus_.asyncCall(call, timeoutMilliseconds), this);
    connect(pending, &QDBusPendingCallWatcher::finished, this,
            [this, generation = generation_](QDBusPendingCallWatcher* answer) {
                const QDBusMessage reply = answer->reply();
                answer->deleteLater();
                // A refusal or a timeout is only logged; listeners learn the outcome from the
                // reading that follows.
                if (reply.type() != QDBusMessage::ReplyMessage) {
                    qCInfo(logInstance)
                        << "GNOME Shell did not turn on the extension:" << reply.errorMessage();
                }
                // What the shell made of it, whatever it answered.
                if (generation == generation_) {
                    readExtension();
                }
            });
}

void BusGnomeShellExtensions::setReading(const GnomeShellReading& reading) {
    // Repeated news, such as a signal and a reply with the same info, causes one changed() at
    // most.
    if (reading == reading_) {
        return;
    }
    // Stored before the signal, so a slot that calls reading() sees the new values.
    reading_ = reading;
    emit changed();
}

} // namespace kestrune
