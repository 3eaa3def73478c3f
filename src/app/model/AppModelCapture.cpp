/*
 * Runs one observation of the system from the request to the saved journal, and holds the flag
 * setters that keep such work from overlapping. scan() raises isScanning, waits on
 * captureWithinLimit(), which races captureObservation() against a timer, and hands the snapshot
 * to saveChangedJournal(). That function changes and stores a copy of the journal through
 * storeWork_ and brings back the new journal with its history, which is published on return.
 * commit() takes the same saving path for other changes. The model may be destroyed during a wait,
 * so scan(), captureObservation() and commit() hold a QPointer to it and test that before touching
 * members again.
 */
#include "app/model/AppModel.h"

#include "app/access/AdditionalHistoryOptions.h"
#include "app/access/FolderAccess.h"
#include "app/access/FolderCaptureAccess.h"
#include "app/model/FailureText.h"
#include "app/platform/BackgroundRelease.h"
#include "app/platform/BackgroundWork.h"
#include "app/platform/Log.h"
#include "app/platform/Preferences.h"
#include "app/platform/TakenResult.h"
#include "core/capture/AdditionalObservations.h"
#include "core/capture/CaptureTexts.h"
#include "core/journal/JournalStore.h"
#include "core/journal/OperatingSystemObservation.h"
#include "core/platform/Error.h"
#include "core/platform/Paths.h"
#include "core/platform/Translate.h"

#include <QCoroFuture>
#include <QMetaObject>
#include <QPointer>
#include <QPromise>
#include <QTimer>

#include <chrono>
#include <exception>

namespace kestrune {

namespace {

// Kept as the English source text: when a capture is abandoned, its current stage goes into the
// journal, whose texts do not follow the language.
constexpr const char* additionalHistoryStage = translatable("Scanning Additional History");

} // namespace

// Until this is set to true, busy() holds and scan() returns at once.
void AppModel::setLoaded(bool loaded) {
    assign(loaded_, loaded, &AppModel::loadedChanged);
}

// An empty optional takes the message away. scan() does so once a capture is saved; a successful
// commit() leaves an earlier message standing.
void AppModel::setError(std::optional<std::string> error) {
    assign(error_, std::move(error), &AppModel::errorChanged);
}

void AppModel::setIsScanning(bool scanning) {
    assign(isScanning_, scanning, &AppModel::isScanningChanged);
}

void AppModel::setIsSaving(bool saving) {
    assign(isSaving_, saving, &AppModel::isSavingChanged);
}

void AppModel::setIsCheckingRecommendedAccess(bool checking) {
    assign(isCheckingRecommendedAccess_, checking, &AppModel::isCheckingRecommendedAccessChanged);
}

void AppModel::setFolderManagerPresented(bool presented) {
    assign(folderManagerPresented_, presented, &AppModel::folderManagerPresentedChanged);
}

void AppModel::setIsManagingFolders(bool managing) {
    assign(isManagingFolders_, managing, &AppModel::isManagingFoldersChanged);
}

void AppModel::setIsReadingImport(bool reading) {
    assign(isReadingImport_, reading, &AppModel::isReadingImportChanged);
}

// Wider than the refusals in scan(): folder setup has no exception here. An open snapshot or
// folder window counts as busy even while no work runs.
bool AppModel::busy() const {
    return isCheckingRecommendedAccess_ || isScanning_ || isSaving_ || isReadingImport_ ||
           isPreparingSnapshot_ || saveSnapshotPresented_ || folderManagerPresented_ ||
           isManagingFolders_ || !loaded_;
}

// A preference that was never written counts as false, so captures are then appended with
// comparing on.
bool AppModel::needsRecordingBaseline() const {
    return preferences_.boolValue(needsRecordingBaselineKey).value_or(false);
}

// The job does nothing itself. It goes through the same worker as the saves, and its future tells
// when the worker has got as far as this job.
QFuture<void> AppModel::finishJournalWrites() {
    return storeWork_->run([] {});
}

// Works on a copy, so the held journal stays as it was if the change declines or the store throws.
// The result has three forms: no journal and no failure when the change returned false, a failure
// text without a journal when something threw, and the new journal with its histories on success.
QFuture<AppModel::SavedJournal> AppModel::saveChangedJournal(std::function<bool(Journal&)> change) {
    // The previous run points into the journal and the installation events held now, which the
    // work keeps alive.
    return storeWork_->run([store = store_, current = journal_, installations = installationEvents_,
                            previousRun = journalRun_, parts = historyParts(),
                            change = std::move(change)]() -> SavedJournal {
        try {
            // The starting point is the journal held when the job was queued, not when it runs. A
            // second save queued before the first is published would therefore start without the
            // first one's change.
            Journal changed = *current;
            if (!change(changed)) {
                return {};
            }
            // Stored before the copy is handed on, so a journal that could not be saved never
            // reaches publishJournal().
            store->save(changed);
            // Whoever lets go of it last, the journal is freed off the main thread.
            return savedJournal(BackgroundRelease::shared(std::move(changed)), *previousRun,
                                std::move(parts));
        } catch (const std::exception& error) {
            return {nullptr, {}, std::string(error.what())};
        }
    });
}

// A refused call returns without an error or a signal. allowDuringFolderSetup lifts only the two
// folder manager conditions; the others hold in either case.
QCoro::Task<> AppModel::scan(bool allowDuringFolderSetup) {
    // The refusals and the raising of isScanning have no wait between them, so at most one run
    // exists at a time.
    if (!canRecord() || !loaded_ || isCheckingRecommendedAccess_ || isScanning_ || isSaving_ ||
        isReadingImport_ || isPreparingSnapshot_ || saveSnapshotPresented_ ||
        (!allowDuringFolderSetup && (folderManagerPresented_ || isManagingFolders_))) {
        co_return;
    }
    QPointer<AppModel> self(this);
    setObservationNow(clock_.now());
    setIsScanning(true);
    // Tells a pause followed by a resumption from uninterrupted recording, which canRecord() alone
    // cannot. If this is 4 and the member reads 5 after the capture, canRecord() may be true
    // again, yet the snapshot is dropped and a new run is queued at the end.
    const std::uint64_t generation = recordingGeneration_;
    qCInfo(logCaptures, "Capture started");

    std::optional<std::string> failure;
    try {
        // The raised serial also makes an earlier, abandoned capture stale: captureObservation()
        // compares its own serial with the member before it goes on.
        QCoro::Task<std::shared_ptr<Snapshot>> capture = captureWithinLimit(++captureSerial_);
        std::shared_ptr<Snapshot> observed = co_await capture;
        if (!self) {
            co_return;
        }
        // A null snapshot comes only from the time limit, whose handler sets
        // abandonedCaptureShown_ before it settles, so the text is present here. The throw leads
        // into the same failure path as other errors.
        if (!observed) {
            throw Error(*abandonedCaptureShown_);
        }
        Snapshot& snapshot = *observed;
        // An earlier abandoned capture is noted in the next one that succeeds. The text is cleared
        // only after a successful save, so if that save fails, the capture after it carries the
        // note instead.
        if (abandonedCapture_) {
            snapshot.coverage.issues.push_back(*abandonedCapture_);
        }
        if (canRecord() && recordingGeneration_ == generation) {
            // The snapshot sits behind a pointer because the lambda is not mutable: a snapshot
            // captured by value would be const inside it, and the move into the journal would
            // become a copy.
            QFuture<SavedJournal> saving =
                saveChangedJournal([snapshot = std::make_shared<Snapshot>(std::move(snapshot)),
                                    comparing = !needsRecordingBaseline()](Journal& journal) {
                    journal.append(std::move(*snapshot), comparing);
                    return true;
                });
            TakenResult taking(std::move(saving));
            SavedJournal saved = co_await taking;
            if (!self) {
                co_return;
            }
            failure = std::move(saved.failure);
            if (!failure) {
                publishJournal(std::move(saved.journal), std::move(saved.history),
                               std::move(saved.merged));
                setError(std::nullopt);
                abandonedCapture_.reset();
                abandonedCaptureShown_.reset();
                // Tested again because the save was another wait. If recording was paused and
                // resumed during it, the preference stays as it is for the run queued below.
                if (recordingGeneration_ == generation) {
                    preferences_.setBool(needsRecordingBaselineKey, false);
                }
                qCInfo(logCaptures, "Capture saved");
            }
        }
    } catch (...) {
        failure = describeFailure(std::current_exception());
    }
    if (!self) {
        co_return;
    }
    // A run overtaken by a pause keeps its failure to itself; the message is shown only while the
    // recording it belongs to goes on.
    if (failure && canRecord() && recordingGeneration_ == generation) {
        qCCritical(logCaptures, "Capture failed: %s", failure->c_str());
        // TRANSLATORS: {reason} is the system's explanation of the failure.
        setError(fillIn(translate("The observation couldn’t be saved. {reason}"),
                        {{"reason", *failure}}));
    }

    // Lowered before the repeat is queued, since scan() refuses while it is set. The queued call
    // starts from the event loop, outside this coroutine, and is dropped if the model is destroyed
    // first.
    setIsScanning(false);
    if (canRecord() && recordingGeneration_ != generation) {
        // Recording was paused and resumed meanwhile: the resumption's own request was refused
        // while this run held isScanning, so this run asks again.
        QMetaObject::invokeMethod(
            this, [this] { scan(false); }, Qt::QueuedConnection);
    }
}

// Gives the snapshot if the capture ends in time, rethrows its exception if it fails in time, and
// gives null if the limit comes first.
QCoro::Task<std::shared_ptr<Snapshot>> AppModel::captureWithinLimit(std::uint64_t serial) {
    QPointer<AppModel> self(this);
    // Whichever ends first, the capture or the limit, settles the outcome; the other is ignored.
    // An abandoned capture runs on by itself and is never awaited again.
    auto promise = std::make_shared<QPromise<std::shared_ptr<Snapshot>>>();
    promise->start();
    const auto settle = [promise](std::shared_ptr<Snapshot> snapshot, std::exception_ptr error) {
        if (promise->future().isFinished()) {
            return;
        }
        if (error) {
            promise->setException(error);
        } else {
            promise->addResult(std::move(snapshot));
        }
        promise->finish();
    };
    QFuture<std::shared_ptr<Snapshot>> outcome = promise->future();
    // The task and the callback are parameters, not captures: a coroutine keeps its parameters in
    // its own frame, while captures stay in the lambda object, which is gone once this function
    // returns. An abandoned capture still needs both after that.
    const auto run = [](QCoro::Task<Snapshot> capturing, auto settled) -> QCoro::Task<> {
        try {
            Snapshot snapshot = co_await capturing;
            settled(std::make_shared<Snapshot>(std::move(snapshot)), nullptr);
        } catch (...) {
            settled(nullptr, std::current_exception());
        }
    };
    QCoro::Task<Snapshot> capturing = captureObservation(serial);
    // QCoro starts a task when it is called, so the capture has already run up to its first wait
    // when the timer is armed.
    QCoro::Task<> running = run(std::move(capturing), settle);
    // Lives in this coroutine's frame, so once the capture wins and the function returns, the
    // timer is destroyed and cannot fire late.
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, this, [this, settle] {
        // The stage in English, as the capture reported it: the journal's texts do not follow the
        // language.
        const std::optional<std::string>& stage = scanProgress_->stage();
        // Whole seconds, with the fraction cut off: a limit of 2500 ms reads as 2.
        const std::int64_t seconds =
            std::chrono::duration_cast<std::chrono::seconds>(captureLimit_).count();
        // Built before finish() below, as stage refers to the progress object's own value, and
        // before settle(), as scan() reads the shown text when it resumes.
        abandonedCapture_ = fillIn(CaptureTexts::captureAbandoned,
                                   {{"seconds", std::to_string(seconds)},
                                    {"stage", stage.value_or(translatable("Checking…"))}});
        abandonedCaptureShown_ = shownCaptureText(*abandonedCapture_);
        qCCritical(logCaptures, "%s", abandonedCapture_->c_str());
        scanProgress_->finish();
        settle(nullptr, nullptr);
    });
    limit.start(captureLimit_);
    // An exception stored in the promise is rethrown here and reaches the catch in scan().
    std::shared_ptr<Snapshot> snapshot = co_await outcome;
    co_return snapshot;
}

// Opens the folders, observes, adds the optional history, then completes the snapshot with the
// system, the schedule and the access issues. A capture found stale after observing returns early
// with what it has; settle() then drops the result.
QCoro::Task<Snapshot> AppModel::captureObservation(std::uint64_t serial) {
    // Linux suspends no application during work, and idle sleep stays allowed: there is no
    // process activity to hold.
    QPointer<AppModel> self(this);
    QPointer<CaptureProgress> progress(scanProgress_.get());
    QCoro::Task<std::unique_ptr<FolderCaptureAccess>> opening = folderAccess_->beginCapture(true);
    std::shared_ptr<FolderCaptureAccess> access = co_await opening;
    if (!self) {
        // The model went while its folders were opened; nothing is captured for it.
        access->finish();
        co_return Snapshot{};
    }
    // Ends folder access and the stage text on every way out; the stage text only while this
    // capture is the model's present one.
    struct Closing {
        std::shared_ptr<FolderCaptureAccess> access;
        QPointer<CaptureProgress> progress;
        QPointer<AppModel> model;
        std::uint64_t serial;
        // If capture 3 was abandoned and capture 4 is running, the end of 3 closes its own folder
        // access but leaves the stage text of 4 alone. As a destructor, this also runs when
        // observe_ throws.
        ~Closing() {
            access->finish();
            if (progress && model && model->captureSerial_ == serial) {
                progress->finish();
            }
        }
    } closing{access, progress, self, serial};

    QCoro::Task<Snapshot> capturing = observe_(access->options());
    Snapshot snapshot = co_await capturing;
    // From here on the model's stage text is written, which belongs to the newest capture only.
    if (!self || captureSerial_ != serial) {
        co_return snapshot;
    }

    const bool homebrew = additionalHistory_->homebrew();
    const bool diagnostics = additionalHistory_->diagnostics();
    std::vector<std::string> files = additionalHistory_->files();
    if (homebrew || diagnostics || !files.empty()) {
        scanProgress_->setStage(std::string(additionalHistoryStage));
        const Date started = clock_.now();
        // The files named may lie on a mount that never answers: the captures' own threads.
        QFuture<std::vector<MetadataReport>> reading = BackgroundWork::runCapture(
            [homebrew, diagnostics, files = std::move(files), home = Paths::home()] {
                return AdditionalObservations::collect(homebrew, diagnostics, files, home);
            });
        std::vector<MetadataReport> reports = co_await reading;
        if (!self) {
            co_return snapshot;
        }
        // The extra reading counts towards the capture: 12 seconds of observing and 3 of reading
        // give 15. A missing duration counts as 0.
        snapshot.captureDuration =
            snapshot.captureDuration.value_or(0) + clock_.now().secondsSince(started);
        // The issues are copied out before the reports are moved into the snapshot.
        for (const MetadataReport& report : reports) {
            if (report.issue) {
                snapshot.coverage.issues.push_back(*report.issue);
            }
        }
        snapshot.additionalReports = std::move(reports);
    } else {
        snapshot.additionalReports = std::vector<MetadataReport>{};
    }
    snapshot.operatingSystem = OperatingSystemObservation::collect();
    snapshot.expectedCaptureInterval = interval(captureSchedule_);
    const std::vector<std::string>& accessIssues = access->issues();
    snapshot.coverage.issues.insert(snapshot.coverage.issues.end(), accessIssues.begin(),
                                    accessIssues.end());
    co_return snapshot;
}

// True only if a new journal was published. A change that declines, a failed save and a destroyed
// model all give false, and of these only the failed save sets the error.
QCoro::Task<bool> AppModel::commit(std::function<bool(Journal&)> change) {
    QPointer<AppModel> self(this);
    setIsSaving(true);
    QFuture<SavedJournal> saving = saveChangedJournal(std::move(change));
    TakenResult taking(std::move(saving));
    SavedJournal saved = co_await taking;
    if (!self) {
        co_return false;
    }
    // Noted before publishing, which moves the journal out and leaves the pointer null.
    const bool published = saved.journal != nullptr;
    if (saved.failure) {
        // TRANSLATORS: {reason} is the system's explanation of the failure.
        const std::string notSaved = translate("History couldn’t be saved. {reason}");
        setError(fillIn(notSaved, {{"reason", *saved.failure}}));
    } else if (published) {
        publishJournal(std::move(saved.journal), std::move(saved.history), std::move(saved.merged));
    }
    // Lowered after publishing, so receivers of the journal's signals still find isSaving set.
    setIsSaving(false);
    co_return published;
}

} // namespace kestrune
