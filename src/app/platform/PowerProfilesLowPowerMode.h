#pragma once

#include "app/platform/LowPowerMode.h"

#include <QDBusConnection>
#include <QVariantMap>

#include <cstdint>
#include <map>

namespace kestrune {

// Low Power Mode from power-profiles-daemon on the given bus, under its old name
// (net.hadess.PowerProfiles) or its new one (org.freedesktop.UPower.PowerProfiles): on while the
// active profile is "power-saver". The profile is asked for once the daemon is there and then
// followed through its PropertiesChanged signal. Without the daemon, and until it first answers,
// the state is unknown.
class PowerProfilesLowPowerMode final : public LowPowerMode {
    Q_OBJECT

public:
    explicit PowerProfilesLowPowerMode(QDBusConnection bus = QDBusConnection::systemBus(),
                                       QObject* parent = nullptr);

    std::optional<bool> enabled() const override { return enabled_; }

private slots:
    void profilesChanged(const QString& interface, const QVariantMap& changed,
                         const QStringList& invalidated);

private:
    struct Daemon {
        QString service;
        QString path;
    };

    void follow(const Daemon& daemon);
    void askActiveProfile(const Daemon& daemon);
    void setProfile(const QString& service, const QString& profile);

    QDBusConnection bus_;
    // The active profile under each name the daemon owns; absent while the name has no owner.
    std::map<QString, QString> profiles_;
    // Raised by every question and every announcement under each name, so that an answer older
    // than an announcement is dropped.
    std::map<QString, std::uint64_t> news_;
    std::optional<bool> enabled_;
};

} // namespace kestrune
