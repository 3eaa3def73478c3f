#pragma once

#include "app/platform/NetworkPaths.h"
#include "app/platform/SerialExecutor.h"

#include <QCoroTask>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>

#include <mutex>
#include <optional>

namespace kestrune {

// One observation of NetworkManager (see NetworkManagerPaths): its own subscriptions and its own
// delivery thread. Lives on the main thread.
class NetworkManagerPathMonitor final : public QObject, public NetworkPathMonitor {
    Q_OBJECT

public:
    explicit NetworkManagerPathMonitor(QDBusConnection bus);
    ~NetworkManagerPathMonitor() override;

    void start(Handler handler) override;
    void cancel() override;

private slots:
    void propertiesChanged(const QDBusMessage& message);

private:
    // One reading at a time; a change announced meanwhile reads once more afterwards.
    QCoro::Task<> read();
    void deliver(const NetworkPath& path);

    QDBusConnection bus_;
    std::optional<NetworkPath> delivered_;
    bool reading_ = false;
    bool readAgain_ = false;
    std::mutex mutex_;
    Handler handler_;
    // Last, so that it is destroyed first and waits for the deliveries still queued.
    SerialExecutor executor_;
};

} // namespace kestrune
