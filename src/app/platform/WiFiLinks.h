#pragma once

#include <QObject>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QSocketNotifier;

namespace kestrune {

namespace Rtnetlink {
class LinkListener;
}

// The link state of one Wi-Fi interface: up, down, or absent when the system does not say.
struct WiFiLinkState {
    std::string interfaceName;
    std::optional<bool> up;

    friend bool operator==(const WiFiLinkState&, const WiFiLinkState&) = default;
};

// Announces changes of network links and reads the link state of every Wi-Fi interface. Bound to
// the main thread; reading never waits long.
class WiFiLinks : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    // Begins listening (stopping any earlier listening first); false when that is impossible.
    virtual bool start() = 0;
    // Ends listening; safe when not listening. No `changed` follows.
    virtual void stop() = 0;
    // Every Wi-Fi interface in the system's order; absent when the list cannot be read.
    virtual std::optional<std::vector<WiFiLinkState>> read() = 0;

signals:
    // Some link changed, once for each batch of announcements. `announcementsLost`: the system
    // dropped announcements, so what changed is unknown.
    void changed(bool announcementsLost);
};

// The kernel's links over rtnetlink: a listener on the link group, drained under a socket
// notifier, and a fresh dump on a socket of its own for each reading. An interface counts as
// Wi-Fi when sysfs gives it a wireless or phy80211 entry.
class RtnetlinkWiFiLinks final : public WiFiLinks {
public:
    using IsWireless = std::function<bool(const std::string& interfaceName)>;

    // `isWireless` defaults to the sysfs check.
    explicit RtnetlinkWiFiLinks(IsWireless isWireless = {}, QObject* parent = nullptr);
    ~RtnetlinkWiFiLinks() override;

    bool start() override;
    void stop() override;
    std::optional<std::vector<WiFiLinkState>> read() override;

private:
    void drain();

    IsWireless isWireless_;
    // Behind pointers: moc cannot parse the core headers they need.
    std::unique_ptr<Rtnetlink::LinkListener> listener_;
    std::unique_ptr<QSocketNotifier> notifier_;
};

} // namespace kestrune
