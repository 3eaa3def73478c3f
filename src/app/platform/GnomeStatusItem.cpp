/*
 * Serves the shell's top-bar item over the bus: the shell registers, reads the status and the menu
 * rows, and its requests leave as signals for the rest of the program. Bus methods ask `caller_`
 * first. `registrant_` holds the bus name of the registered connection, and both an explicit
 * unregistration and a lost connection end in endRegistration. `told_` is shared by GetStatus and
 * refresh, so StatusChanged goes out only for news. Calls arrive only after publish, and GetStatus
 * fails until setSource has given a source.
 */
#include "app/platform/GnomeStatusItem.h"

#include "app/platform/ShellCaller.h"

#include <QDBusError>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

namespace kestrune {

QDBusArgument& operator<<(QDBusArgument& argument, const StatusItemAction& action) {
    // Travels as the D-Bus structure (ssb); the field order must stay the same here, in operator>>
    // and on the shell's side.
    argument.beginStructure();
    argument << action.id << action.label << action.enabled;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, StatusItemAction& action) {
    argument.beginStructure();
    argument >> action.id >> action.label >> action.enabled;
    argument.endStructure();
    return argument;
}

QString statusItemState(std::string_view traySymbol) {
    if (traySymbol == "pause.circle") {
        return QStringLiteral("paused");
    }
    if (traySymbol == "exclamationmark.circle") {
        return QStringLiteral("error");
    }
    if (traySymbol == "arrow.triangle.2.circlepath") {
        return QStringLiteral("capturing");
    }
    return QStringLiteral("recording");
}

// QDBusConnection has no default constructor, so `bus_` starts under a name of its own until
// publish replaces it.
GnomeStatusItem::GnomeStatusItem(const ShellCaller& caller, QObject* parent)
    : QObject(parent), caller_(caller), bus_(QStringLiteral("kestrune-no-bus")) {
    // Both types must be known to Qt's D-Bus layer before the object is exported, or GetActions
    // could not send its list.
    qDBusRegisterMetaType<StatusItemAction>();
    qDBusRegisterMetaType<QList<StatusItemAction>>();
    registrantWatch_.setWatchMode(QDBusServiceWatcher::WatchForUnregistration);
    connect(&registrantWatch_, &QDBusServiceWatcher::serviceUnregistered, this,
            &GnomeStatusItem::endRegistration);
}

GnomeStatusItem::~GnomeStatusItem() {
    // When publish failed because the path was taken, the object there belongs to someone else and
    // must stay.
    if (exported_) {
        bus_.unregisterObject(QString::fromLatin1(objectPath));
    }
}

bool GnomeStatusItem::publish(QDBusConnection bus) {
    bus_ = std::move(bus);
    // The watcher has to sit on the same bus as the object, since a registrant's name means
    // something only there.
    registrantWatch_.setConnection(bus_);
    exported_ =
        bus_.isConnected() && bus_.registerObject(QString::fromLatin1(objectPath), this,
                                                  QDBusConnection::ExportScriptableSlots |
                                                      QDBusConnection::ExportScriptableSignals);
    return exported_;
}

void GnomeStatusItem::setSource(const StatusItemSource* source) {
    source_ = source;
    refresh();
}

void GnomeStatusItem::refresh() {
    if (!source_) {
        return;
    }
    const StatusItemStatus now = source_->status();
    // `told_` starts out empty, so the first status with any text in it counts as a change and is
    // sent.
    if (now == told_) {
        return;
    }
    told_ = now;
    emit StatusChanged(now.state, now.tooltip);
}

void GnomeStatusItem::RegisterStatusItem() {
    if (!caller_.admits(*this)) {
        return;
    }
    const QString sender = message().service();
    // Registering twice from one connection does nothing. A different admitted connection takes
    // the place over, and registeredChanged(true) is then emitted again with no false in between.
    if (sender == registrant_) {
        return;
    }
    registrant_ = sender;
    registrantWatch_.setWatchedServices({sender});
    // A connection that left before the watch began is never announced: ask whether it is still
    // there.
    QDBusMessage ask = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("NameHasOwner"));
    ask << sender;
    auto* pending = new QDBusPendingCallWatcher(bus_.asyncCall(ask), this);
    connect(pending, &QDBusPendingCallWatcher::finished, this,
            [this, sender](QDBusPendingCallWatcher* call) {
                const QDBusPendingReply<bool> reply = *call;
                call->deleteLater();
                if (reply.isValid() && !reply.value()) {
                    // Passes the name asked about, not the current registrant, so a late answer
                    // cannot end a newer registration.
                    endRegistration(sender);
                }
            });
    emit registeredChanged(true);
}

void GnomeStatusItem::UnregisterStatusItem() {
    if (!caller_.admits(*this)) {
        return;
    }
    endRegistration(registrant_);
}

void GnomeStatusItem::endRegistration(const QString& registrant) {
    // One departure can be reported by the watcher, the NameHasOwner answer and
    // UnregisterStatusItem; the first ends the registration and the others stop here.
    if (registrant_.isEmpty() || registrant != registrant_) {
        return;
    }
    // UnregisterStatusItem passes `registrant_` itself by reference, so `registrant` may be empty
    // from here on and must not be read again.
    registrant_.clear();
    registrantWatch_.setWatchedServices({});
    emit registeredChanged(false);
}

QString GnomeStatusItem::GetStatus(QString& tooltip) {
    if (!caller_.admits(*this)) {
        return {};
    }
    if (!source_) {
        sendErrorReply(QDBusError::Failed, QStringLiteral("Kestrune is starting."));
        return {};
    }
    // Counts as telling the shell, so refresh stays quiet until the status differs from this
    // answer. `tooltip` goes out as the reply's second value.
    told_ = source_->status();
    tooltip = told_.tooltip;
    return told_.state;
}

void GnomeStatusItem::ShowPanel(int x, int y) {
    if (caller_.admits(*this)) {
        emit showPanelRequested(QPoint(x, y));
    }
}

QList<StatusItemAction> GnomeStatusItem::GetActions() {
    if (!caller_.admits(*this) || !source_) {
        return {};
    }
    return source_->actions();
}

void GnomeStatusItem::TriggerAction(const QString& id) {
    if (!caller_.admits(*this)) {
        return;
    }
    // The rows are read afresh, so whether a row is enabled is judged now, not when the shell last
    // fetched its menu.
    const QList<StatusItemAction> rows = source_ ? source_->actions() : QList<StatusItemAction>();
    for (const StatusItemAction& row : rows) {
        if (row.id == id) {
            // A row the menu shows disabled does nothing, as its menu item would.
            if (row.enabled) {
                emit actionRequested(id);
            }
            return;
        }
    }
    // Reached only when no row has this id, which includes having no source; a disabled row has
    // already returned without an error.
    sendErrorReply(QDBusError::InvalidArgs, QStringLiteral("No action is called “%1”.").arg(id));
}

} // namespace kestrune
