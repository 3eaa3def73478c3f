/*
 * Wires the process together and carries a quit through to the end of the event loop. Construction
 * fills in absent parts, then makes the scheduler and hands it to the model. A quit runs two waits
 * side by side: a coroutine on the memory history's last write and a timer that watches the write
 * counter. Whichever ends first goes through finishQuit, whose flag lets the loop be ended only
 * once.
 */
#include "app/model/AppDelegate.h"

#include "app/model/LegacyStorageSetting.h"
#include "app/platform/Delays.h"
#include "app/platform/Log.h"
#include "core/platform/WriteProgress.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThread>

#include <cstdio>

namespace kestrune {

AppDelegate::AppDelegate(AppDelegateParts parts, QObject* parent)
    : QObject(parent), parts_(std::move(parts)) {
    if (!parts_.quit) {
        parts_.quit = [] { QCoreApplication::quit(); };
    }
    if (!parts_.writeProgress) {
        parts_.writeProgress = &WriteProgress::now;
    }

    // Moved from here on, so parts_.model must not be read again. The legacy switch has to be set
    // before the model is built, because its constructor stores it ahead of making the folder
    // access.
    AppModelArguments arguments = std::move(parts_.model);
    arguments.legacyStorageEnabled = LegacyStorageSetting::read(
        arguments.location, parts_.legacyPreferences, *parts_.legacyFiles);
    // The model gets a bare pointer; scheduler_ is declared before model_ and so outlives it.
    scheduler_ = std::make_unique<CaptureScheduler>(*parts_.events, parts_.heartbeat);
    arguments.scheduler = scheduler_.get();
    model_ =
        std::make_unique<AppModel>(*parts_.preferences, *parts_.services, std::move(arguments));
}

AppDelegate::~AppDelegate() = default;

UpdateController& AppDelegate::updater() {
    if (!updater_) {
        updater_ = std::make_unique<UpdateController>(busyTest(), parts_.updater, parts_.build,
                                                      *parts_.delays);
    }
    return *updater_;
}

HistorySearch& AppDelegate::historySearch() {
    if (!historySearch_) {
        historySearch_ = parts_.historySearch(*model_);
    }
    return *historySearch_;
}

void AppDelegate::launchFinished() {
    Q_ASSERT(QThread::currentThread() == thread());
    updater().start();
    historySearch().registerShortcut();
    // Runs on by itself; start-up reports its own failures.
    QCoro::Task<> starting = model_->start();
}

void AppDelegate::requestQuit() {
    Q_ASSERT(QThread::currentThread() == thread());
    if (quitRequested_) {
        return;
    }
    quitRequested_ = true;
    qCInfo(logInstance, "Quit requested");
    model_->stopAutomaticCaptures();
    QCoro::Task<> quitting = quitAfterMemoryWrite();
    // The coroutine runs at once up to its first real wait, so it may already have finished the
    // quit; the timer must not start then.
    if (!quitFinished_) {
        quitOnceWritingStops();
    }
}

QCoro::Task<> AppDelegate::quitAfterMemoryWrite() {
    QPointer<AppDelegate> self(this);
    // Each write waits for the one before it, so the last one covers them all. Its failure is
    // the memory history's to report; the quit goes ahead either way.
    QCoro::Task<> writing = model_->memory().finishWrites();
    co_await writing;
    // The delegate may have been destroyed during the wait, so no member is touched before this
    // test.
    if (self) {
        finishQuit();
    }
}

void AppDelegate::quitOnceWritingStops() {
    // Taken before the first look, so that the stall is measured from the quit request.
    writtenSeen_ = parts_.writeProgress();
    writtenAt_ = model_->clock().continuousNow();
    writeLooks_.setInterval(parts_.writeLooks);
    connect(&writeLooks_, &QTimer::timeout, this, &AppDelegate::lookAtWriting);
    writeLooks_.start();
}

void AppDelegate::lookAtWriting() {
    const std::uint64_t now = parts_.writeProgress();
    const double at = model_->clock().continuousNow();
    // Movement restarts the count. With a limit of 5 seconds and movement last seen at 10.0, a
    // look at 14.5 waits on and one at 15.0 quits.
    if (now != writtenSeen_) {
        writtenSeen_ = now;
        writtenAt_ = at;
        return;
    }
    if (at - writtenAt_ < parts_.quitStallSeconds || quitFinished_) {
        return;
    }
    std::fprintf(stderr,
                 "Kestrune: nothing was written to the memory history for %.0f seconds; quitting "
                 "without its last write.\n",
                 parts_.quitStallSeconds);
    finishQuit();
}

void AppDelegate::finishQuit() {
    if (quitFinished_) {
        return;
    }
    quitFinished_ = true;
    writeLooks_.stop();
    qCInfo(logInstance, "Quit: the event loop ends");
    parts_.quit();
}

void AppDelegate::terminate() {
    model_->stopAutomaticCaptures();
    historySearch().stop();
}

std::function<bool()> AppDelegate::busyTest() const {
    // The test may be called after the delegate is gone, hence the weak pointer.
    return [self = QPointer<const AppDelegate>(this)] {
        if (!self) {
            return false;
        }
        const AppModel& model = *self->model_;
        return model.isScanning() || model.isSaving() || model.isPreparingSnapshot() ||
               model.isReadingImport();
    };
}

} // namespace kestrune
