/*
 * Takes a named snapshot from the opened sheet to the journal. beginSavedSnapshot shows the sheet
 * and has a draft captured, saveNamedSnapshot stores that draft together with a baseline of the
 * given name, and cancelSavedSnapshot drops it. saveSnapshotPresented_ is the gate between them:
 * without it no draft is prepared or saved, and a capture that returns after the sheet closed is
 * discarded. The coroutines that touch the model after a wait hold it through a QPointer, since it
 * may be gone by then.
 */
#include "app/model/AppModel.h"

#include "app/model/FailureText.h"
#include "app/platform/Preferences.h"
#include "app/platform/TakenResult.h"
#include "core/journal/Baseline.h"
#include "core/platform/Text.h"
#include "core/platform/Translate.h"

#include <QCoroFuture>
#include <QPointer>

#include <exception>

namespace kestrune {

void AppModel::setSaveSnapshotPresented(bool presented) {
    assign(saveSnapshotPresented_, presented, &AppModel::saveSnapshotPresentedChanged);
}

void AppModel::setIsPreparingSnapshot(bool preparing) {
    assign(isPreparingSnapshot_, preparing, &AppModel::isPreparingSnapshotChanged);
}

void AppModel::setSnapshotDraft(std::optional<Snapshot> draft) {
    assign(snapshotDraft_, std::move(draft), &AppModel::snapshotDraftChanged);
}

void AppModel::setSnapshotError(std::optional<std::string> text) {
    assign(snapshotError_, std::move(text), &AppModel::snapshotErrorChanged);
}

QCoro::Task<> AppModel::beginSavedSnapshot() {
    if (!canRecord() || busy()) {
        co_return;
    }
    // Must come first: prepareSnapshotDraft returns at once while the sheet is not presented.
    setSaveSnapshotPresented(true);
    QCoro::Task<> preparing = prepareSnapshotDraft();
    co_await preparing;
}

QCoro::Task<> AppModel::prepareSnapshotDraft() {
    if (!canRecord() || !loaded_ || !saveSnapshotPresented_ || isPreparingSnapshot_ ||
        isScanning_ || isSaving_) {
        co_return;
    }
    QPointer<AppModel> self(this);
    setIsPreparingSnapshot(true);
    // The former draft goes before the new capture, so that a failed one cannot leave an older
    // state to be saved under the new name.
    setSnapshotDraft(std::nullopt);
    setSnapshotError(std::nullopt);

    std::optional<Snapshot> captured;
    std::optional<std::string> failure;
    try {
        QCoro::Task<std::shared_ptr<Snapshot>> capture = captureWithinLimit(++captureSerial_);
        std::shared_ptr<Snapshot> observed = co_await capture;
        if (observed) {
            captured = std::move(*observed);
        } else if (self) {
            // A capture may end with neither a snapshot nor an exception; its explanation is then
            // held in a member, which is why the model is checked before reading it.
            failure = abandonedCaptureShown_;
        }
    } catch (...) {
        failure = describeFailure(std::current_exception());
    }
    if (!self) {
        co_return;
    }
    // A sheet closed meanwhile, or a pause, drops what the capture brought.
    if (captured && canRecord() && saveSnapshotPresented_) {
        setSnapshotDraft(std::move(captured));
    } else if (failure && saveSnapshotPresented_) {
        // TRANSLATORS: {reason} is the system's explanation of the failure.
        setSnapshotError(fillIn(translate("Couldn’t capture a fresh snapshot. {reason}"),
                                {{"reason", *failure}}));
    }
    // Reached after success, failure and a dropped capture alike. Left set, the flag would refuse
    // further drafts, saves and mode changes.
    setIsPreparingSnapshot(false);
}

QCoro::Task<bool> AppModel::saveNamedSnapshot(std::string name) {
    const std::string trimmedName = Text::trimmed(name);
    if (!canRecord() || !loaded_ || !saveSnapshotPresented_ || isPreparingSnapshot_ || isSaving_ ||
        !snapshotDraft_ || trimmedName.empty()) {
        co_return false;
    }
    QPointer<AppModel> self(this);
    setIsSaving(true);
    setSnapshotError(std::nullopt);

    // The limit counts graphemes, so a character built from several code points is not cut in
    // half. The baseline is made before the save because its id is needed afterwards to navigate
    // to it.
    const Baseline saved =
        Baseline::make(Text::graphemePrefix(trimmedName, snapshotNameLimit), *snapshotDraft_);
    QFuture<SavedJournal> saving =
        saveChangedJournal([snapshot = *snapshotDraft_, saved,
                            comparing = !needsRecordingBaseline()](Journal& journal) {
            // The snapshot and its baseline enter the journal in one change. After a pause
            // comparing is false, as this snapshot is the new starting point.
            journal.append(snapshot, comparing);
            journal.baselines.push_back(saved);
            return true;
        });
    TakenResult taking(std::move(saving));
    SavedJournal result = co_await taking;
    if (!self) {
        co_return false;
    }
    if (result.failure) {
        // TRANSLATORS: {reason} is the system's explanation of the failure.
        setSnapshotError(fillIn(translate("The snapshot couldn’t be saved. {reason}"),
                                {{"reason", *result.failure}}));
        // The draft and the sheet stay after a failure, so the user can try again without another
        // capture.
        setIsSaving(false);
        co_return false;
    }
    publishJournal(std::move(result.journal), std::move(result.history), std::move(result.merged));
    // Cleared only after the save succeeded; a failed one must leave the next capture marked as a
    // starting point.
    preferences_.setBool(needsRecordingBaselineKey, false);
    setWorkspace(WorkspaceDestination::snapshots);
    setNavigation(SidebarDestination::baseline(saved.id));
    setSelected(std::nullopt);
    setSnapshotDraft(std::nullopt);
    setSaveSnapshotPresented(false);
    setIsSaving(false);
    co_return true;
}

void AppModel::cancelSavedSnapshot() {
    // A capture still running is not stopped here: it finds the sheet closed when it returns,
    // drops its result and clears the preparing flag itself.
    setSaveSnapshotPresented(false);
    setSnapshotDraft(std::nullopt);
    setSnapshotError(std::nullopt);
}

} // namespace kestrune
