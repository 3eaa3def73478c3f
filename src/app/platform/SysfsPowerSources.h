#pragma once

#include "app/platform/PowerSources.h"

#include <QDBusConnection>
#include <QTimer>
#include <QVariantMap>

#include <chrono>
#include <cstdint>
#include <string>

namespace kestrune {

// Power sources read from <sysfsRoot>/class/power_supply. Changes are announced when UPower
// reports a property change of its display device or of OnBattery on the given bus; while UPower
// is not known to be running (not yet answered, or gone), every 30 seconds instead. Without a bus
// connection and without a power-supply folder, subscribe() fails.
class SysfsPowerSources final : public PowerSources {
    Q_OBJECT

public:
    static constexpr std::chrono::seconds pollInterval{30};

    explicit SysfsPowerSources(QDBusConnection bus = QDBusConnection::systemBus(),
                               std::string sysfsRoot = "/sys", QObject* parent = nullptr);
    ~SysfsPowerSources() override;

    Reader reader() const override;
    bool subscribe() override;
    void unsubscribe() override;

    // Whether the 30-second poll is running (UPower not seen yet).
    bool polling() const { return poll_.isActive(); }

private slots:
    void upowerChanged(const QString& interface, const QVariantMap& changed,
                       const QStringList& invalidated);
    void displayDeviceChanged(const QString& interface, const QVariantMap& changed,
                              const QStringList& invalidated);

private:
    void askWhetherUpowerRuns();
    void upowerRunning(bool running);
    bool connectUpower(bool connect);

    QDBusConnection bus_;
    std::string sysfsRoot_;
    QTimer poll_;
    bool subscribed_ = false;
    bool upowerConnected_ = false;
    bool canPoll_ = false;
    // Raised by every owner change of UPower, so that an answer older than one is dropped.
    std::uint64_t upowerNews_ = 0;
};

} // namespace kestrune
