#pragma once

#include "core/activity/WiFiReading.h"

#include <QCoroTask>
#include <QDBusConnection>
#include <QObject>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>

namespace kestrune {

// The details of Wi-Fi interfaces: network, band, security, signal and rate. Bound to the main
// thread; a reading answers from what is already known and waits briefly at most.
class WiFiDetails : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    // Begins announcing networkNameChanged; false when that is impossible (readings still work).
    virtual bool startWatching() = 0;
    virtual void stopWatching() = 0;
    // The interface's details; absent when no Wi-Fi interface has that name.
    virtual std::optional<WiFiReading> reading(const std::string& interfaceName) = 0;

signals:
    // The network of some Wi-Fi interface changed, or its name did.
    void networkNameChanged();
};

// NetworkManager over D-Bus for the network, security and rate, with nl80211 for what it lacks:
// the signal and a missing rate from the access point's station, the noise of the channel in use,
// and the SSID and frequency of the interface when NetworkManager has not named the network yet.
// Readings answer from properties NetworkManager announced (PropertiesChanged) and never wait for
// it; an interface it has not been asked about is looked up in the background, and the answer
// announced as a change. nl80211 waits 100 ms at most.
class NetworkManagerWiFiDetails final : public WiFiDetails {
    Q_OBJECT

public:
    // What nl80211 knows of an interface (of the access point `bssid`, when given); absent when
    // it knows nothing.
    using KernelReading = std::function<std::optional<WiFiReading>(
        const std::string& interfaceName, const std::optional<std::string>& bssid)>;

    // `kernelReading` defaults to nl80211.
    explicit NetworkManagerWiFiDetails(QDBusConnection bus = QDBusConnection::systemBus(),
                                       KernelReading kernelReading = {}, QObject* parent = nullptr);

    bool startWatching() override;
    void stopWatching() override;
    std::optional<WiFiReading> reading(const std::string& interfaceName) override;

private slots:
    void propertiesChanged(const QDBusMessage& message);

private:
    struct AccessPoint {
        std::optional<std::string> ssid;
        std::optional<std::string> bssid;
        std::optional<std::uint32_t> frequencyMHz;
        std::optional<AccessPointSecurity> security;
    };
    struct Device {
        QString path;
        // "/" when not associated.
        QString activePoint;
        std::optional<std::uint32_t> bitrateKbps;
    };

    QCoro::Task<> lookUp(std::string interfaceName);
    QCoro::Task<> fetchPoint(QString path);
    void applyPoint(const QString& path, const QVariantMap& properties);
    // The network name NetworkManager gives each interface, to tell real changes.
    std::map<std::string, std::optional<std::string>> names() const;
    void announceIfNamesChanged(const std::map<std::string, std::optional<std::string>>& before);

    QDBusConnection bus_;
    KernelReading kernelReading_;
    bool watching_ = false;
    // Raised by stopWatching(): answers that arrive later are dropped.
    std::uint64_t generation_ = 0;
    std::map<std::string, Device> devices_;
    std::set<std::string> lookingUp_;
    std::map<QString, AccessPoint> points_;
};

} // namespace kestrune
