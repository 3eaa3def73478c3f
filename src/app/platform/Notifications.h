#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <QDBusMessage>

namespace kestrune {

// A desktop notification from Kestrune: its title, its text and the buttons it offers, each a key
// (what actionInvoked names) and the label shown.
struct DesktopNotification {
    std::string summary;
    std::string body;
    std::vector<std::pair<std::string, std::string>> actions;

    bool operator==(const DesktopNotification&) const = default;
};

// The desktop's notifications. Showing one never waits: a desktop without a notification service,
// or one whose service never answers, shows nothing and no signal comes. Bound to the main thread.
class Notifications : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    virtual void notify(const DesktopNotification& notification) = 0;

signals:
    // The person chose the action `key` of the last notification shown.
    void actionInvoked(const QString& key);
    // The last notification shown was closed.
    void closed();
};

// org.freedesktop.Notifications on the session bus, as "Kestrune" with the application's icon.
// Its answers are accepted only from the connection that answered the Notify call, which owned
// the service's name then, and only for the notification it returned: anyone on the bus can send
// a signal of that name.
class FreedesktopNotifications final : public Notifications {
    Q_OBJECT

public:
    static constexpr const char* serviceName = "org.freedesktop.Notifications";
    // How long a Notify call is waited for before it counts as unanswered.
    static constexpr int timeoutMilliseconds = 10000;

    explicit FreedesktopNotifications(QDBusConnection bus, QObject* parent = nullptr);

    void notify(const DesktopNotification& notification) override;
    // The id the service gave the last notification shown; absent until it answered.
    std::optional<uint> shownId() const { return shown_; }

private slots:
    void actionSignal(const QDBusMessage& message);
    void closedSignal(const QDBusMessage& message);

private:
    bool fromShownNotification(const QDBusMessage& message) const;

    QDBusConnection bus_;
    // The connection that answered the last Notify, and the id it returned.
    QString daemon_;
    std::optional<uint> shown_;
};

} // namespace kestrune
