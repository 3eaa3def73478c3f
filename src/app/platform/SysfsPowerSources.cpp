#include "app/platform/SysfsPowerSources.h"

#include "core/platform/Files.h"
#include "core/platform/Paths.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>

namespace kestrune {
namespace {

const QString upowerService = QStringLiteral("org.freedesktop.UPower");
const QString upowerPath = QStringLiteral("/org/freedesktop/UPower");
const QString displayDevicePath = QStringLiteral("/org/freedesktop/UPower/devices/DisplayDevice");
const QString propertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");
const QString propertiesChanged = QStringLiteral("PropertiesChanged");
constexpr int callTimeoutMilliseconds = 10000;

} // namespace

SysfsPowerSources::SysfsPowerSources(QDBusConnection bus, std::string sysfsRoot, QObject* parent)
    : PowerSources(parent), bus_(std::move(bus)), sysfsRoot_(std::move(sysfsRoot)) {
    poll_.setInterval(pollInterval);
    poll_.setTimerType(Qt::CoarseTimer);
    connect(&poll_, &QTimer::timeout, this, &PowerSources::changed);
    if (bus_.isConnected()) {
        auto* watcher = new QDBusServiceWatcher(upowerService, bus_,
                                                QDBusServiceWatcher::WatchForOwnerChange, this);
        connect(watcher, &QDBusServiceWatcher::serviceOwnerChanged, this,
                [this](const QString&, const QString&, const QString& newOwner) {
                    ++upowerNews_;
                    upowerRunning(!newOwner.isEmpty());
                });
    }
}

SysfsPowerSources::~SysfsPowerSources() {
    unsubscribe();
}

PowerSources::Reader SysfsPowerSources::reader() const {
    return [root = sysfsRoot_] { return describePowerSupplies(readPowerSupplies(root)); };
}

bool SysfsPowerSources::subscribe() {
    if (subscribed_) {
        return true;
    }
    const bool canPoll = Files::exists(Paths::appending(sysfsRoot_, "class/power_supply"));
    upowerConnected_ = bus_.isConnected() && connectUpower(true);
    if (!upowerConnected_ && !canPoll) {
        return false;
    }
    subscribed_ = true;
    canPoll_ = canPoll;
    if (canPoll) {
        poll_.start();
    }
    if (upowerConnected_) {
        askWhetherUpowerRuns();
    }
    return true;
}

void SysfsPowerSources::unsubscribe() {
    poll_.stop();
    if (upowerConnected_) {
        connectUpower(false);
        upowerConnected_ = false;
    }
    subscribed_ = false;
}

bool SysfsPowerSources::connectUpower(bool connect) {
    const auto change = [&](const QString& path, const char* slot) {
        return connect ? bus_.connect(upowerService, path, propertiesInterface, propertiesChanged,
                                      this, slot)
                       : bus_.disconnect(upowerService, path, propertiesInterface,
                                         propertiesChanged, this, slot);
    };
    const bool main = change(upowerPath, SLOT(upowerChanged(QString, QVariantMap, QStringList)));
    const bool display =
        change(displayDevicePath, SLOT(displayDeviceChanged(QString, QVariantMap, QStringList)));
    return main && display;
}

void SysfsPowerSources::askWhetherUpowerRuns() {
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("NameHasOwner"));
    call << upowerService;
    auto* watcher =
        new QDBusPendingCallWatcher(bus_.asyncCall(call, callTimeoutMilliseconds), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, asked = upowerNews_](QDBusPendingCallWatcher* answer) {
                answer->deleteLater();
                const QDBusPendingReply<bool> reply = *answer;
                // An owner change seen since the question is newer than this answer.
                if (asked == upowerNews_ && reply.isValid()) {
                    upowerRunning(reply.value());
                }
            });
}

void SysfsPowerSources::upowerRunning(bool running) {
    // UPower announces every change itself: the poll is only for its absence.
    if (!subscribed_ || !upowerConnected_) {
        return;
    }
    if (running) {
        poll_.stop();
    } else if (canPoll_) {
        poll_.start();
    }
}

void SysfsPowerSources::upowerChanged(const QString&, const QVariantMap& changed,
                                      const QStringList& invalidated) {
    if (changed.contains(QStringLiteral("OnBattery")) ||
        invalidated.contains(QStringLiteral("OnBattery"))) {
        emit PowerSources::changed();
    }
}

void SysfsPowerSources::displayDeviceChanged(const QString&, const QVariantMap&,
                                             const QStringList&) {
    emit PowerSources::changed();
}

} // namespace kestrune
