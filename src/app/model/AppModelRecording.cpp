/*
 * Switches recording between running and paused, and keeps the system activity recorder and the
 * monitors that feed it in step with that mode. Opening runs as a coroutine: the stored history is
 * read on the background pool, a PowerActivityMonitor is built from it, and startRecording
 * publishes its records and connects the connection, environment and battery monitors.
 * activityGeneration_ ties these steps together: a stop or a new opening raises it, so an opening
 * that resumes late finds another number and gives up. Failures on this path end as an activity
 * error and as a notice.
 */
#include "app/model/AppModel.h"

#include "app/model/FailureText.h"
#include "app/platform/BackgroundWork.h"
#include "app/platform/Log.h"
#include "app/platform/Preferences.h"
#include "app/platform/TakenResult.h"
#include "core/activity/PowerActivityMonitor.h"
#include "core/platform/Translate.h"

#include <QCoroFuture>
#include <QMetaObject>
#include <QPointer>

#include <exception>
#include <variant>

namespace kestrune {

namespace {

using ActivityRead = std::variant<PowerActivityMonitor::History, std::exception_ptr>;

// The recorded activity, read on the background pool: the file may be a FIFO or sit on a mount
// that never answers.
QFuture<ActivityRead> readActivityHistory(const std::string& url, Clock& clock, FileSystem* files) {
    // The clock and the file system are captured as plain pointers, so both must outlive the read;
    // the path is copied. A thrown error travels back as a value in the variant, and the caller
    // tells the two outcomes apart with get_if.
    return BackgroundWork::run([url, clock = &clock, files]() -> ActivityRead {
        try {
            return PowerActivityMonitor::read(url, *clock, *files);
        } catch (...) {
            return std::current_exception();
        }
    });
}

} // namespace

// A running scan is not among the conditions: the mode may change while one is under way, but not
// while a snapshot is being prepared, named or saved.
bool AppModel::canChangeRecording() const {
    return loaded_ && !isSaving_ && !isPreparingSnapshot_ && !saveSnapshotPresented_ &&
           !isReadingImport_;
}

std::string AppModel::recordingStatus() const {
    // The pause is tested first, so it hides both a running scan and a start-up that has not
    // finished.
    if (recordingMode_ == RecordingMode::paused) {
        return translateInContext("recording status", "Paused");
    }
    if (isScanning_) {
        return translateInContext("recording status", "Observing…");
    }
    return loaded_ ? translateInContext("recording status", "Recording")
                   : translateInContext("recording status", "Starting…");
}

std::string AppModel::menuSymbol() const {
    if (recordingMode_ == RecordingMode::paused) {
        return "pause.circle";
    }
    // A memory history that is off is no fault.
    if (error_ || activityError_ || (memory_->failure() && !memory_->isOff())) {
        return "exclamationmark.circle";
    }
    return isScanning_ ? "arrow.triangle.2.circlepath" : "clock.arrow.circlepath";
}

void AppModel::setActivityError(std::string text) {
    // Without a tray the window is the only place that tells it.
    addNotice(text);
    // The text is moved away only here, after addNotice has read it.
    assign(activityError_, std::optional(std::move(text)), &AppModel::activityErrorChanged);
}

void AppModel::addNotice(const std::string& text) {
    // The notice is a list of texts joined by blank lines, and a text already in it is not added
    // again. With "A\n\nB" stored, "A" is found as "A\n" and "B" as the ending "\nB", while "C"
    // makes it "A\n\nB\n\nC".
    if (notice_ && (*notice_ == text || notice_->find(text + "\n") != std::string::npos ||
                    notice_->ends_with("\n" + text))) {
        return;
    }
    assign(notice_, std::optional(notice_ ? *notice_ + "\n\n" + text : text),
           &AppModel::noticeChanged);
}

void AppModel::clearNotice() {
    assign(notice_, std::optional<std::string>(), &AppModel::noticeChanged);
}

void AppModel::setRecordingMode(RecordingMode mode) {
    if (!canChangeRecording() || mode == recordingMode_) {
        return;
    }
    ++recordingGeneration_;
    assign(recordingMode_, mode, &AppModel::recordingModeChanged);
    refreshPresentation();
    preferences_.set(recordingModeKey, {std::string(toRaw(mode))});

    if (mode == RecordingMode::paused) {
        // Kept in the preferences so that it outlasts a restart during the pause.
        // saveNamedSnapshot reads it to store its snapshot without a comparison, and clears it
        // after a successful save.
        preferences_.setBool(needsRecordingBaselineKey, true);
        memory_->stop();
        stopActivityMonitors();
        return;
    }
    memory_->start();
    startActivityMonitors();
    // The fresh capture becomes the new starting point.
    QMetaObject::invokeMethod(
        this, [this] { scan(false); }, Qt::QueuedConnection);
}

void AppModel::stopActivityMonitors() {
    connectionMonitor_->stop();
    environmentMonitor_->stop();
    batteryMonitor_->stop();
    // An opening still waiting for its file compares this number when it resumes. Begun as 5, it
    // finds 6 after a pause and ends without building a recorder; a resume in between may already
    // open again as 7.
    ++activityGeneration_;
    if (powerMonitor_) {
        powerMonitor_->stop();
        powerMonitor_.reset();
    }
}

void AppModel::startActivityMonitors() {
    // The coroutine starts at once and goes on after this handle is gone. Nobody awaits the
    // outcome, so openActivityRecorder has to report its failures itself.
    QCoro::Task<> opening = openActivityRecorder();
}

QCoro::Task<> AppModel::openActivityRecorder() {
    // The last condition stops a second opening while one of the current generation is still
    // reading; one outdated by a stop does not block.
    if (!canRecord() || powerMonitor_ || openingActivity_ == activityGeneration_) {
        co_return;
    }
    const std::uint64_t generation = ++activityGeneration_;
    openingActivity_ = generation;
    QPointer<AppModel> self(this);
    QFuture<ActivityRead> reading = readActivityHistory(activityURL_, clock_, activityFiles_);
    TakenResult taking(std::move(reading));
    ActivityRead read = co_await taking;
    if (!self) {
        co_return;
    }
    // Only the opening's own mark is removed: a newer one may have set its number during the wait.
    if (openingActivity_ == generation) {
        openingActivity_.reset();
    }
    // Everything tested before the wait may have changed during it, so the mode and the recorder
    // are checked again.
    if (generation != activityGeneration_ || !canRecord() || powerMonitor_) {
        co_return;
    }
    if (const auto* failure = std::get_if<std::exception_ptr>(&read)) {
        qCWarning(logCaptures, "Activity history not opened: %s",
                  describeFailure(*failure).c_str());
        setActivityError(unopenedActivityHistoryMessage(activityURL_, describeFailure(*failure)));
        co_return;
    }
    auto didRecord = [self](const std::vector<SystemActivity>& records) {
        if (self) {
            self->setObservationNow(self->clock_.now());
            self->setSystemActivity(records);
        }
    };
    auto didFail = [self](const Error&) {
        if (self) {
            self->setActivityError(translate("Activity history could not be saved. Activity "
                                             "history may be incomplete."));
        }
    };
    auto battery = [self](SystemActivity::Kind, PowerActivityMonitor::BatteryDone done) {
        if (self) {
            self->readBatteryFor(std::move(done));
        } else {
            // The callback is answered even without a model, so the recorder is not left waiting
            // for a reading.
            done(std::nullopt);
        }
    };
    auto created = std::make_shared<PowerActivityMonitor>(
        activityURL_, std::get<PowerActivityMonitor::History>(std::move(read)), *sleepWakeCenter_,
        std::move(didRecord), std::move(didFail), std::move(battery), clock_, *activityFiles_);
    // The recorder keeps an undecodable file aside and starts afresh; the user is told where.
    if (created->keptUnreadableFile()) {
        setActivityError(
            unreadableActivityHistoryMessage(activityURL_, *created->keptUnreadableFile()));
    }
    // Asked whenever the recorder calls it, so the answer follows the mode at that moment and is
    // no after the model is gone.
    created->collectionAllowed = [self] { return self && self->canRecord(); };
    startRecording(std::move(created));
}

void AppModel::readBatteryFor(std::function<void(std::optional<BatteryObservation>)> done) {
    if (!readBattery_) {
        done(std::nullopt);
        return;
    }
    const auto switches = batteryMonitor_->switches();
    const auto enabled = switches.find(batteryHistoryKey);
    // A switch missing from the map counts as on; only a stored false skips the reading.
    if (enabled != switches.end() && !enabled->second) {
        done(std::nullopt);
        return;
    }
    // Power-supply attributes can go through firmware: read off the main thread, and the record
    // follows the reading.
    QFuture<std::optional<BatteryObservation>> reading = BackgroundWork::run(readBattery_);
    BackgroundWork::deliver(std::move(reading), this, std::move(done));
}

void AppModel::startRecording(std::shared_ptr<PowerActivityMonitor> recorder) {
    // This member keeps the recorder alive once the function returns, since the closures below
    // hold it only weakly.
    powerMonitor_ = recorder;
    setSystemActivity(recorder->records());
    // The monitors' closures hold the recorder, not the model, weakly: once a pause drops the
    // recorder, a late record goes nowhere.
    const auto record = [weak = std::weak_ptr(recorder)](const SystemActivity& activity) {
        if (const auto kept = weak.lock()) {
            kept->record(activity);
        }
    };
    connectionMonitor_->start(record);
    environmentMonitor_->start(record);
    batteryMonitor_->start(record);
}

} // namespace kestrune
