#include "app/platform/InstanceService.h"

#include "app/platform/Log.h"

#include <QCoroDBusPendingCall>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCall>

namespace kestrune {

InstanceService::InstanceService(QObject* parent)
    : QObject(parent), bus_(QStringLiteral("kestrune-no-bus")) {}

InstanceService::~InstanceService() {
    withdraw();
}

bool InstanceService::publish(QDBusConnection bus, const QString& name) {
    withdraw();
    bus_ = std::move(bus);
    name_ = name;
    if (!bus_.isConnected()) {
        return false;
    }
    // The object before the name: a call that started this program waits in the bus for the name
    // and is delivered the moment it is taken. (The bus drops such a call if its sender has gone
    // by then, so a caller that starts the program waits for the reply.)
    exported_ = bus_.registerObject(QString::fromLatin1(objectPath), this,
                                    QDBusConnection::ExportScriptableSlots);
    named_ = exported_ && bus_.registerService(name_);
    if (!named_) {
        qCWarning(logInstance) << "Could not take the name" << name_
                               << "on the session bus:" << bus_.lastError().message();
        withdraw();
        return false;
    }
    return true;
}

void InstanceService::leaveBus(int timeoutMilliseconds) {
    if (!named_) {
        return;
    }
    named_ = false;
    // The bus's own ReleaseName, with a bound: Qt's unregisterService waits as long as the bus
    // takes.
    QDBusMessage release = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("ReleaseName"));
    release << name_;
    const QDBusMessage reply = bus_.call(release, QDBus::Block, timeoutMilliseconds);
    if (reply.type() != QDBusMessage::ReplyMessage) {
        qCWarning(logInstance) << "Could not give up the name" << name_
                               << "on the session bus:" << reply.errorMessage();
    }
}

void InstanceService::ShowMainWindow() {
    emit showMainWindowRequested();
}

void InstanceService::ShowSearch() {
    emit showSearchRequested();
}

void InstanceService::withdraw() {
    if (named_) {
        bus_.unregisterService(name_);
        named_ = false;
    }
    if (exported_) {
        bus_.unregisterObject(QString::fromLatin1(objectPath));
        exported_ = false;
    }
}

QCoro::Task<bool> askRunningInstanceToShowMainWindow(QDBusConnection bus, QString name,
                                                     int timeoutMilliseconds) {
    if (!bus.isConnected()) {
        co_return false;
    }
    const QDBusMessage call = QDBusMessage::createMethodCall(
        name, QString::fromLatin1(InstanceService::objectPath),
        QString::fromLatin1(InstanceService::interfaceName), QStringLiteral("ShowMainWindow"));
    QDBusPendingCall pending = bus.asyncCall(call, timeoutMilliseconds);
    const QDBusMessage reply = co_await pending;
    co_return reply.type() == QDBusMessage::ReplyMessage;
}

} // namespace kestrune
