#pragma once

#include <QCoroTask>
#include <QMetaObject>
#include <QObject>

#include <chrono>
#include <functional>
#include <vector>

namespace kestrune {

class SystemEvents;

// Wakes the model often enough to ask whether an automatic capture is due: on every heartbeat
// (about once a minute) and whenever the application becomes active, the computer wakes or the
// login session becomes active again. It decides nothing itself; the model's check does.
//
// Requests are guarded: while a check runs, further requests are dropped, not queued. A check
// still running at stop() runs to its end; no further one starts until start() is called again.
// Bound to the main thread.
class CaptureScheduler : public QObject {
    Q_OBJECT

public:
    // The model's check. Started on the main thread; must not throw.
    using Check = std::function<QCoro::Task<>()>;
    using CancelHeartbeat = std::function<void()>;
    // Starts calling `beat` repeatedly until the returned function is called.
    using Heartbeat = std::function<CancelHeartbeat(std::function<void()> beat)>;

    static constexpr std::chrono::seconds heartbeatInterval{60};

    // `heartbeat` defaults to timerHeartbeat(). `events` must outlive the scheduler.
    explicit CaptureScheduler(SystemEvents& events, Heartbeat heartbeat = {},
                              QObject* parent = nullptr);
    ~CaptureScheduler() override;

    // Installs the check, the heartbeat and the three observers. Does nothing while a check is
    // installed (the first one stays) or when `check` is empty.
    void start(Check check);
    // Removes the check, cancels the heartbeat and removes the observers.
    void stop();

    // A repeating coarse QTimer on the main thread.
    static Heartbeat timerHeartbeat(std::chrono::milliseconds interval = heartbeatInterval);

private:
    void requestCheck();
    QCoro::Task<> runCheck(Check check);

    SystemEvents& events_;
    Heartbeat heartbeat_;
    Check check_;
    CancelHeartbeat cancelHeartbeat_;
    std::vector<QMetaObject::Connection> observers_;
    bool checking_ = false;
};

} // namespace kestrune
