#include "app/platform/GlobalShortcut.h"

#include "app/platform/KGlobalAccelShortcut.h"
#include "app/platform/PortalGlobalShortcut.h"
#include "app/platform/XcbGlobalShortcut.h"

#include <QCoroDBusPendingCall>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusServiceWatcher>
#include <QPointer>

#include <cstdint>

namespace kestrune {

namespace {

constexpr int busTimeoutMilliseconds = 2000;

// Picks the desktop's facility once started: KGlobalAccel where KDE's service is on the bus, else
// the X11 grab, else the desktop portal's global shortcuts. While none gives the key, KGlobalAccel
// or the portal is tried when its service appears (a program started at login can come before
// it).
class DesktopGlobalShortcut final : public GlobalShortcut {
public:
    explicit DesktopGlobalShortcut(QDBusConnection bus) : bus_(std::move(bus)) {}
    ~DesktopGlobalShortcut() override { stop(); }

    void start() override {
        if (started_) {
            return;
        }
        started_ = true;
        if (bus_.isConnected()) {
            watcher_ = std::make_unique<QDBusServiceWatcher>(
                QString::fromLatin1(KGlobalAccelShortcut::serviceName), bus_,
                QDBusServiceWatcher::WatchForRegistration);
            watcher_->addWatchedService(QString::fromLatin1(PortalGlobalShortcut::serviceName));
            connect(watcher_.get(), &QDBusServiceWatcher::serviceRegistered, this,
                    [this](const QString& service) {
                        if (available()) {
                            return;
                        }
                        if (service == QLatin1String(KGlobalAccelShortcut::serviceName)) {
                            use(std::make_unique<KGlobalAccelShortcut>(bus_));
                        } else if (!XcbGlobalShortcut::sessionSupportsGrab()) {
                            use(std::make_unique<PortalGlobalShortcut>(bus_));
                        }
                    });
        }
        // Runs on by itself and guards itself.
        QCoro::Task<> choosing = choose();
    }

    void stop() override {
        ++generation_;
        started_ = false;
        watcher_.reset();
        const bool was = available();
        drop();
        if (was) {
            emit availableChanged();
        }
    }

    bool available() const override { return backend_ && backend_->available(); }

private:
    QCoro::Task<> choose() {
        const std::uint64_t generation = generation_;
        QPointer<DesktopGlobalShortcut> self(this);
        bool kde = false;
        if (bus_.isConnected()) {
            QDBusMessage ask = QDBusMessage::createMethodCall(
                QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                QStringLiteral("org.freedesktop.DBus"), QStringLiteral("NameHasOwner"));
            ask << QString::fromLatin1(KGlobalAccelShortcut::serviceName);
            QDBusPendingCall asked = bus_.asyncCall(ask, busTimeoutMilliseconds);
            const QDBusMessage reply = co_await asked;
            kde = reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty() &&
                  reply.arguments().at(0).toBool();
        }
        if (!self || generation != generation_ || backend_) {
            co_return;
        }
        if (kde) {
            use(std::make_unique<KGlobalAccelShortcut>(bus_));
        } else if (XcbGlobalShortcut::sessionSupportsGrab()) {
            use(std::make_unique<XcbGlobalShortcut>());
        } else if (bus_.isConnected()) {
            // Where the desktop has no portal, or one without global shortcuts, this stays
            // unavailable.
            use(std::make_unique<PortalGlobalShortcut>(bus_));
        }
    }

    // The backend goes without a word: this object tells of the change itself.
    void drop() {
        if (backend_) {
            backend_->disconnect(this);
            backend_.reset();
        }
    }

    void use(std::unique_ptr<GlobalShortcut> backend) {
        const bool was = available();
        drop();
        backend_ = std::move(backend);
        connect(backend_.get(), &GlobalShortcut::activated, this, &GlobalShortcut::activated);
        connect(backend_.get(), &GlobalShortcut::availableChanged, this,
                &GlobalShortcut::availableChanged);
        backend_->start();
        if (was != available()) {
            emit availableChanged();
        }
    }

    QDBusConnection bus_;
    std::unique_ptr<QDBusServiceWatcher> watcher_;
    std::unique_ptr<GlobalShortcut> backend_;
    bool started_ = false;
    std::uint64_t generation_ = 0;
};

} // namespace

std::unique_ptr<GlobalShortcut> desktopGlobalShortcut(QDBusConnection bus) {
    return std::make_unique<DesktopGlobalShortcut>(std::move(bus));
}

} // namespace kestrune
