/*
 * Tracks the active power profile under two service names on one bus and folds them into a single
 * optional answer. The constructor calls follow() for each name, which subscribes to changes,
 * watches for the owner coming and going, and asks for the current value. Replies, announcements
 * and departures end in setProfile(), which recomputes the state and emits changed() when it
 * differs. The counts in news_ put these asynchronous events in order, so a late reply cannot
 * overwrite newer knowledge.
 */
#include "app/platform/PowerProfilesLowPowerMode.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QDBusVariant>

#include <algorithm>

namespace kestrune {
namespace {

const QString propertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");
const QString activeProfile = QStringLiteral("ActiveProfile");
const QString powerSaver = QStringLiteral("power-saver");
constexpr int callTimeoutMilliseconds = 10000;

} // namespace

PowerProfilesLowPowerMode::PowerProfilesLowPowerMode(QDBusConnection bus, QObject* parent)
    : LowPowerMode(parent), bus_(std::move(bus)) {
    // With no bus nothing is followed, and enabled() stays nullopt: unknown, not off.
    if (!bus_.isConnected()) {
        return;
    }
    follow({QStringLiteral("org.freedesktop.UPower.PowerProfiles"),
            QStringLiteral("/org/freedesktop/UPower/PowerProfiles")});
    follow(
        {QStringLiteral("net.hadess.PowerProfiles"), QStringLiteral("/net/hadess/PowerProfiles")});
}

void PowerProfilesLowPowerMode::follow(const Daemon& daemon) {
    // The interface has the service's name; the signal tells which one changed.
    bus_.connect(daemon.service, daemon.path, propertiesInterface,
                 QStringLiteral("PropertiesChanged"), this,
                 SLOT(profilesChanged(QString, QVariantMap, QStringList)));
    auto* watcher = new QDBusServiceWatcher(daemon.service, bus_,
                                            QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(watcher, &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this, daemon](const QString&, const QString&, const QString& newOwner) {
                if (newOwner.isEmpty()) {
                    // Outdates a question still in flight, whose late reply could otherwise put
                    // back a profile for a name that no longer has an owner.
                    ++news_[daemon.service];
                    setProfile(daemon.service, {});
                } else {
                    askActiveProfile(daemon);
                }
            });
    // Asked after the signal and the owner are being followed, so a change in between is announced
    // rather than missed.
    askActiveProfile(daemon);
}

void PowerProfilesLowPowerMode::askActiveProfile(const Daemon& daemon) {
    QDBusMessage call = QDBusMessage::createMethodCall(daemon.service, daemon.path,
                                                       propertiesInterface, QStringLiteral("Get"));
    call << daemon.service << activeProfile;
    auto* answer = new QDBusPendingCallWatcher(bus_.asyncCall(call, callTimeoutMilliseconds), this);
    // The count is raised while the lambda is built and kept as `asked`. If it goes from 3 to 4
    // here and an announcement makes it 5 before the reply, the reply is dropped; a second
    // question outdates the first in the same way.
    connect(answer, &QDBusPendingCallWatcher::finished, this,
            [this, service = daemon.service,
             asked = ++news_[daemon.service]](QDBusPendingCallWatcher* call) {
                call->deleteLater();
                // A change announced since the question is newer than this answer.
                if (news_[service] != asked) {
                    return;
                }
                const QDBusPendingReply<QDBusVariant> reply = *call;
                // No daemon under this name: the other name, or off.
                setProfile(service,
                           reply.isValid() ? reply.value().variant().toString() : QString());
            });
}

void PowerProfilesLowPowerMode::profilesChanged(const QString& interface,
                                                const QVariantMap& changed, const QStringList&) {
    const auto found = changed.find(activeProfile);
    // A signal about other properties leaves the count alone, so a pending reply still applies.
    if (found != changed.end()) {
        ++news_[interface];
        setProfile(interface, found->toString());
    }
}

void PowerProfilesLowPowerMode::setProfile(const QString& service, const QString& profile) {
    if (profile.isEmpty()) {
        profiles_.erase(service);
    } else {
        profiles_[service] = profile;
    }
    std::optional<bool> enabled;
    if (!profiles_.empty()) {
        // One name reporting the saver is enough: "balanced" under one and "power-saver" under the
        // other gives true. With no entry at all the result stays nullopt.
        enabled = std::any_of(profiles_.begin(), profiles_.end(),
                              [](const auto& entry) { return entry.second == powerSaver; });
    }
    if (enabled != enabled_) {
        // Stored before the signal, so a slot that calls enabled() reads the new state.
        enabled_ = enabled;
        emit changed();
    }
}

} // namespace kestrune
