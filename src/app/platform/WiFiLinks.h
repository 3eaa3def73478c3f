#pragma once

#include <QObject>

#include <optional>
#include <string>
#include <vector>

namespace kestrune {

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

} // namespace kestrune
