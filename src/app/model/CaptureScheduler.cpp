#include "app/model/CaptureScheduler.h"

#include "app/platform/SystemEvents.h"

#include <QPointer>
#include <QTimer>

#include <memory>

namespace kestrune {

CaptureScheduler::CaptureScheduler(SystemEvents& events, Heartbeat heartbeat, QObject* parent)
    : QObject(parent), events_(events), heartbeat_(std::move(heartbeat)) {
    if (!heartbeat_) {
        heartbeat_ = timerHeartbeat();
    }
}

CaptureScheduler::~CaptureScheduler() {
    stop();
}

void CaptureScheduler::start(Check check) {
    if (check_ || !check) {
        return;
    }
    check_ = std::move(check);
    // The heartbeat holds the scheduler weakly: it never keeps it alive or calls a dead one.
    cancelHeartbeat_ = heartbeat_([self = QPointer<CaptureScheduler>(this)] {
        if (self) {
            self->requestCheck();
        }
    });
    // Queued: each announcement starts its check as a task of its own, after the announcement's
    // other receivers have run.
    const auto request = [this] { requestCheck(); };
    observers_.push_back(connect(&events_, &SystemEvents::applicationBecameActive, this, request,
                                 Qt::QueuedConnection));
    observers_.push_back(
        connect(&events_, &SystemEvents::didWake, this, request, Qt::QueuedConnection));
    observers_.push_back(
        connect(&events_, &SystemEvents::sessionBecameActive, this, request, Qt::QueuedConnection));
}

void CaptureScheduler::stop() {
    check_ = nullptr;
    if (cancelHeartbeat_) {
        const CancelHeartbeat cancel = std::move(cancelHeartbeat_);
        cancelHeartbeat_ = nullptr;
        cancel();
    }
    for (const QMetaObject::Connection& observer : observers_) {
        disconnect(observer);
    }
    observers_.clear();
}

void CaptureScheduler::requestCheck() {
    // The test and the flag are set with no wait in between, so requests never overlap.
    if (!check_ || checking_) {
        return;
    }
    checking_ = true;
    // Runs on after this handle goes; it clears the flag when the check ends.
    QCoro::Task<> run = runCheck(check_);
}

QCoro::Task<> CaptureScheduler::runCheck(Check check) {
    // `check` is this coroutine's own copy, so stop() cannot destroy it while it runs.
    const QPointer<CaptureScheduler> self(this);
    QCoro::Task<> checked = check();
    co_await checked;
    if (self) {
        self->checking_ = false;
    }
}

CaptureScheduler::Heartbeat CaptureScheduler::timerHeartbeat(std::chrono::milliseconds interval) {
    return [interval](std::function<void()> beat) -> CancelHeartbeat {
        // The timer belongs to the cancel function and goes with it, later: the cancel may come
        // from inside the timer's own timeout.
        const std::shared_ptr<QTimer> timer(new QTimer, [](QTimer* gone) { gone->deleteLater(); });
        timer->setTimerType(Qt::CoarseTimer);
        timer->setInterval(interval);
        QObject::connect(timer.get(), &QTimer::timeout, timer.get(), std::move(beat));
        timer->start();
        return [timer] { timer->stop(); };
    };
}

} // namespace kestrune
