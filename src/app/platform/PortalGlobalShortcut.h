#pragma once

#include "app/platform/GlobalShortcut.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QString>
#include <QVariantMap>

#include <cstdint>

namespace kestrune {

// Ctrl+Shift+Space through the desktop portal's GlobalShortcuts interface (GNOME and others on
// Wayland): a session is created, the search shortcut bound in it with that key as its preferred
// trigger, and the portal's Activated signal followed. The desktop may ask the user, who may
// choose another key or none: the key is available only once the portal has bound it.
class PortalGlobalShortcut final : public GlobalShortcut {
    Q_OBJECT

public:
    static constexpr const char* serviceName = "org.freedesktop.portal.Desktop";

    explicit PortalGlobalShortcut(QDBusConnection bus = QDBusConnection::sessionBus(),
                                  QObject* parent = nullptr);
    ~PortalGlobalShortcut() override;

    void start() override;
    void stop() override;
    bool available() const override { return available_; }

private slots:
    void sessionCreated(uint response, const QVariantMap& results);
    void shortcutsBound(uint response, const QVariantMap& results);
    void shortcutActivated(const QDBusObjectPath& session, const QString& shortcut,
                           qulonglong timestamp, const QVariantMap& options);

private:
    void createSession();
    // Sends a request whose answer comes as a Response; a refused request ends the waiting.
    void request(const QDBusMessage& message);
    // Follows the portal's answer to the request made with `token`, on the path the portal gives
    // such a request; `slot` is one of the answer slots above.
    void awaitResponse(const QString& token, const char* slot);
    void stopAwaiting();
    void setAvailable(bool available);

    QDBusConnection bus_;
    // The request whose answer is awaited, and the slot it goes to.
    QString requestPath_;
    const char* requestSlot_ = nullptr;
    QString session_;
    bool started_ = false;
    bool available_ = false;
    // Raised by stop(): answers to earlier requests are ignored.
    std::uint64_t generation_ = 0;
};

} // namespace kestrune
