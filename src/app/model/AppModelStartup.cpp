#include "app/model/AppModel.h"

#include "app/access/FolderAccess.h"
#include "app/model/CaptureScheduler.h"
#include "app/model/FailureText.h"
#include "app/platform/BackgroundRelease.h"
#include "app/platform/BackgroundWork.h"
#include "app/platform/Log.h"
#include "app/platform/Preferences.h"
#include "app/platform/TakenResult.h"
#include "app/storage/StorageHistoryService.h"
#include "core/activity/ActivityFile.h"
#include "core/activity/PowerActivityMonitor.h"
#include "core/journal/JournalStore.h"
#include "core/platform/Translate.h"

#include <QCoroFuture>
#include <QPointer>

#include <exception>
#include <variant>

namespace kestrune {

namespace {

constexpr const char* privateUntilKey = "privateUntil";

} // namespace

QCoro::Task<> AppModel::start() {
    if (loaded_ || isStarting_) {
        co_return;
    }
    isStarting_ = true;
    qCInfo(logCaptures, "Starting observation service");
    if (scheduler_ != nullptr) {
        // The scheduler keeps the first check it is given: a repeated start-up adds none.
        scheduler_->start([self = QPointer<AppModel>(this)]() -> QCoro::Task<> {
            if (self) {
                QCoro::Task<> checking = self->scheduledCheck();
                co_await checking;
            }
        });
    }
    QPointer<AppModel> self(this);

    // The loaded journal comes back shared, and is freed off the main thread by whoever lets go of
    // it last; its part of the history is sorted there too. The result is taken, not copied.
    using Loaded = std::variant<SavedJournal, std::exception_ptr>;
    QFuture<Loaded> loading =
        storeWork_->run([store = store_, current = journal_, installations = installationEvents_,
                         previousRun = journalRun_, parts = historyParts()]() -> Loaded {
            try {
                return savedJournal(BackgroundRelease::shared(store->load()), *previousRun,
                                    std::move(parts));
            } catch (...) {
                return std::current_exception();
            }
        });
    TakenResult taking(std::move(loading));
    Loaded loaded = co_await taking;
    if (!self) {
        co_return;
    }
    if (auto* failure = std::get_if<std::exception_ptr>(&loaded)) {
        failStart(describeFailure(*failure));
        co_return;
    }
    SavedJournal& journal = std::get<SavedJournal>(loaded);
    publishJournal(std::move(journal.journal), std::move(journal.history),
                   std::move(journal.merged));

    std::exception_ptr memoryFailure;
    try {
        QCoro::Task<> memoryLoad = memory_->load();
        co_await memoryLoad;
    } catch (...) {
        memoryFailure = std::current_exception();
    }
    if (!self) {
        co_return;
    }
    // The memory history is optional: damaged, it stays off (its failure names its file) while the
    // journal, captures and activity go on.
    if (memoryFailure) {
        qCWarning(logCaptures, "Memory history not loaded: %s",
                  describeFailure(memoryFailure).c_str());
        addNotice(describeFailure(memoryFailure));
    } else if (const std::optional<std::string> issue = memory_->loadIssue()) {
        addNotice(*issue);
    }
    setError(std::nullopt);
    setLoaded(true);
    storageHistoryOf(*this).update(journal_);

    QCoro::Task<> finishing = finishStart();
    co_await finishing;
    if (self) {
        isStarting_ = false;
    }
}

void AppModel::failStart(const std::string& reason) {
    qCCritical(logCaptures, "Observation startup failed: %s", reason.c_str());
    // TRANSLATORS: {reason} is the system's explanation of the failure.
    setError(fillIn(translate("Kestrune couldn’t read its history. Your existing file has not been "
                              "overwritten. {reason}"),
                    {{"reason", reason}}));
    isStarting_ = false;
}

QCoro::Task<> AppModel::finishStart() {
    QPointer<AppModel> self(this);
    restoreRecordingMode();
    if (canRecord()) {
        QCoro::Task<> opening = openActivityRecorder();
        co_await opening;
        if (!self) {
            co_return;
        }
        // A pause while the recorder opened has stopped the memory history already.
        if (canRecord()) {
            memory_->start();
        }
    } else {
        QCoro::Task<> reading = showRecordedActivity();
        co_await reading;
        if (!self) {
            co_return;
        }
    }

    QCoro::Task<bool> restoring = folderAccess_->restoreRecommendedAccessAfterRestart();
    const bool restored = co_await restoring;
    if (!self) {
        co_return;
    }
    if (restored) {
        preferences_.setBool(FolderAccess::diskAccessCheckRequestedKey, false);
        QCoro::Task<> importing = importInitialHistoryIfNeeded();
        co_await importing;
        if (!self) {
            co_return;
        }
        QCoro::Task<> capturing = scan(false);
        co_await capturing;
        if (!self) {
            co_return;
        }
    }
    if (folderSetupNeeded()) {
        setFolderManagerPresented(true);
        co_return;
    }

    QCoro::Task<> importing = importInitialHistoryIfNeeded();
    co_await importing;
    if (!self) {
        co_return;
    }
    if (latest() == nullptr) {
        QCoro::Task<> capturing = scan(false);
        co_await capturing;
    } else {
        QCoro::Task<> refreshing = refreshIfNeeded(clock_.now());
        co_await refreshing;
    }
}

bool AppModel::folderSetupNeeded() const {
    return !preferences_.boolValue(FolderAccess::folderSetupCompletedKey).value_or(false) ||
           preferences_.boolValue(FolderAccess::diskAccessSetupPendingKey).value_or(false);
}

void AppModel::restoreRecordingMode() {
    const std::optional<std::string> stored = preferences_.text(recordingModeKey);
    // "privateMode" is the former name of the pause.
    const RecordingMode mode = stored && (*stored == "privateMode" || *stored == "paused")
                                   ? RecordingMode::paused
                                   : RecordingMode::recording;
    // The mode's own change handling runs: a stored pause marks the next capture as a new
    // starting point and keeps every recorder stopped. Nothing else runs yet to refuse it.
    setRecordingMode(mode);
    // Written back also when unchanged, so that the former name is replaced.
    preferences_.set(recordingModeKey, {std::string(toRaw(mode))});
    preferences_.remove(privateUntilKey);
}

QCoro::Task<> AppModel::showRecordedActivity() {
    QPointer<AppModel> self(this);
    using Read = std::optional<std::vector<SystemActivity>>;
    QFuture<Read> reading = BackgroundWork::run([path = activityURL_, files = activityFiles_]() {
        try {
            return Read(ActivityFile::read(path, *files));
        } catch (...) {
            return Read();
        }
    });
    TakenResult taking(std::move(reading));
    Read records = co_await taking;
    if (self && records) {
        setSystemActivity(std::move(*records));
    }
}

QCoro::Task<> AppModel::scheduledCheck() {
    QPointer<AppModel> self(this);
    QCoro::Task<> starting = start();
    co_await starting;
    if (!self || isStarting_) {
        co_return;
    }
    QCoro::Task<> refreshing = refreshIfNeeded(clock_.now());
    co_await refreshing;
}

QCoro::Task<> AppModel::refreshIfNeeded(Date now) {
    setObservationNow(now);
    const Snapshot* last = latest();
    const std::optional<Date> lastCapture =
        last != nullptr ? std::optional(last->timestamp) : std::nullopt;
    if (isDue(captureSchedule_, lastCapture, now)) {
        QCoro::Task<> capturing = scan(false);
        co_await capturing;
    }
}

void AppModel::stopAutomaticCaptures() {
    qCInfo(logCaptures, "Stopping observation service");
    if (scheduler_ != nullptr) {
        scheduler_->stop();
    }
    memory_->stop();
    connectionMonitor_->stop();
    environmentMonitor_->stop();
    batteryMonitor_->stop();
    ++activityGeneration_;
    // The recorder stays: only a pause drops it.
    if (powerMonitor_) {
        powerMonitor_->stop();
    }
}

} // namespace kestrune
