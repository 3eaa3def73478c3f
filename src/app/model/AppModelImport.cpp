/*
 * Brings installation records from the package history into the journal by two routes. The initial
 * import is one coroutine that reads, filters and saves without asking. The import by hand takes
 * two steps: previewImport reads and keeps the result or the error, and importHistory writes the
 * records it is handed. Each coroutine turns back at once when recording is not allowed or the
 * model is busy, and checks after each wait that the model still exists before touching a member.
 * The small setters publish the state these steps pass through, and emit when it changes.
 */
#include "app/model/AppModel.h"

#include "app/model/FailureText.h"
#include "app/platform/TakenResult.h"
#include "core/history/HistoryTimeWindow.h"
#include "core/history/InstallationHistory.h"
#include "core/history/JournalInstallations.h"
#include "core/journal/JournalStore.h"
#include "core/platform/Translate.h"

#include <QCoroFuture>
#include <QPointer>

#include <algorithm>
#include <exception>

namespace kestrune {

namespace {

std::string initialImportFailed() {
    // TRANSLATORS: "Import recent history…" is the name of a command in the settings.
    return translate("Recent history couldn’t be imported. New changes will still be recorded. "
                     "You can retry using Import recent history…");
}

// The count picks the singular or plural sentence and also fills {count}: 1 gives "1 other was
// left out", 12 gives "12 others were left out". The maximum comes from the constant, so the text
// follows a change of the limit.
std::string leftOutText(std::int64_t leftOut) {
    // TRANSLATORS: {maximum} is the most records one import takes, as "5000"; {count} how many
    // more there were.
    return fillIn(translatePlural("An import takes at most {maximum} records: {count} other was "
                                  "left out, routine ones and the oldest first.",
                                  "An import takes at most {maximum} records: {count} others were "
                                  "left out, routine ones and the oldest first.",
                                  static_cast<unsigned long long>(leftOut)),
                  {{"maximum", std::to_string(InstallationHistory::maximumRecords)},
                   {"count", std::to_string(leftOut)}});
}

// Zero added records have a text of their own. The left-out sentence is appended to either text
// after a space, so added 3 and leftOut 2 give two plural sentences in one message.
std::string addedMessage(std::int64_t added, std::int64_t leftOut) {
    std::string message =
        added == 0
            ? translate("No recent installation records were available. Kestrune will record "
                        "changes from now on.")
            // TRANSLATORS: {count} is a number of installation records.
            : fillIn(translatePlural("Added {count} recent installation record from the package "
                                     "history. This partial history covers the last 7 days; "
                                     "future captures will reveal new changes.",
                                     "Added {count} recent installation records from the package "
                                     "history. This partial history covers the last 7 days; "
                                     "future captures will reveal new changes.",
                                     static_cast<unsigned long long>(added)),
                     {{"count", std::to_string(added)}});
    if (leftOut > 0) {
        message += " " + leftOutText(leftOut);
    }
    return message;
}

// An absent list of imported installations and an empty one count the same here. A single
// snapshot, event or baseline is enough to keep the initial import from running.
bool holdsNothing(const Journal& journal) {
    return journal.snapshots.empty() && journal.events.empty() && journal.baselines.empty() &&
           (!journal.importedInstallations || journal.importedInstallations->empty());
}

} // namespace

void AppModel::setImportPresented(bool presented) {
    assign(importPresented_, presented, &AppModel::importPresentedChanged);
}

void AppModel::setImportInSettings(bool inSettings) {
    assign(importInSettings_, inSettings, &AppModel::importInSettingsChanged);
}

void AppModel::setImportPreview(std::optional<InstallationPreview> preview) {
    // Two readings are not compared: each one is announced. Clearing an empty preview is not.
    if (!preview && !importPreview_) {
        return;
    }
    importPreview_ = std::move(preview);
    emit importPreviewChanged();
}

void AppModel::setImportError(std::optional<std::string> text) {
    assign(importError_, std::move(text), &AppModel::importErrorChanged);
}

void AppModel::setInitialHistoryMessage(std::optional<std::string> text) {
    assign(initialHistoryMessage_, std::move(text), &AppModel::initialHistoryMessageChanged);
}

void AppModel::setIsImportingInitialHistory(bool importing) {
    assign(isImportingInitialHistory_, importing, &AppModel::isImportingInitialHistoryChanged);
}

// Ends every path of the initial import on which the model still exists. Without a message the
// earlier one stays. The message is set before the two flags fall, so whoever reacts to the flags
// already finds it.
void AppModel::endInitialImport(std::optional<std::string> message) {
    if (message) {
        setInitialHistoryMessage(std::move(message));
    }
    setIsReadingImport(false);
    setIsImportingInitialHistory(false);
}

// The kestrune:: qualifier is needed: inside the class the plain name finds this method and not
// the free function. Without a preview there is nothing to match, and the set is empty.
std::set<std::string> AppModel::recordedByPackageEvents() const {
    if (!importPreview_) {
        return {};
    }
    return kestrune::recordedByPackageEvents(*journal_, importPreview_->records);
}

// Empty both when nothing was ever imported and when the imported list holds no records.
std::set<std::string> AppModel::importedIDs() const {
    std::set<std::string> ids;
    if (journal_->importedInstallations) {
        for (const InstallationRecord& record : *journal_->importedInstallations) {
            ids.insert(record.id());
        }
    }
    return ids;
}

// Runs only on a loaded journal that holds nothing and has no completion time. Once that time is
// in the published journal, later calls return here.
QCoro::Task<> AppModel::importInitialHistoryIfNeeded() {
    if (!canRecord() || !loaded_ || busy() || journal_->initialHistoryImportCompletedAt ||
        !holdsNothing(*journal_)) {
        co_return;
    }
    // The model may be destroyed while the coroutine waits. The pointer then becomes null, and the
    // coroutine ends without using a member.
    QPointer<AppModel> self(this);
    setIsReadingImport(true);
    setIsImportingInitialHistory(true);

    std::optional<InstallationPreview> preview;
    std::string failure;
    try {
        QCoro::Task<InstallationPreview> reading = recentHistory_();
        preview = co_await reading;
    } catch (...) {
        // Only the text is kept here. The failure is reported further down, after the check that
        // the model still exists, because reporting it calls members.
        failure = describeFailure(std::current_exception());
    }
    if (!self) {
        co_return;
    }
    // The preview is assigned only when the read succeeds, so an empty one means that it threw and
    // that failure holds the reason.
    if (!preview) {
        // TRANSLATORS: {reason} is the system's explanation of the failure.
        endInitialImport(fillIn(translate("Recent history couldn’t be imported. New changes will "
                                          "still be recorded. You can retry using Import recent "
                                          "history… {reason}"),
                                {{"reason", failure}}));
        co_return;
    }
    // The records came without what was skipped: the person is told at once.
    if (!preview->damagedLogs.empty()) {
        addNotice(InstallationHistory::skippedLogsText(preview->damagedLogs));
    }
    // The records are moved out and the count is copied before the preview is released; neither
    // can be read from it afterwards.
    std::vector<InstallationRecord> records = std::move(preview->records);
    const std::int64_t leftOut = preview->leftOutRecords;
    preview.reset();
    // Routine records are left out, but not those of an APT run: they are shown folded under
    // what the run asked for, or as one event of the run.
    std::erase_if(records, [](const InstallationRecord& record) {
        return record.isRoutine() && !record.aptRun;
    });
    // The answer from the start of the coroutine may be out of date after the wait, so it is asked
    // again before anything is written.
    if (!canRecord()) {
        // Paused during the read: nothing is recorded.
        endInitialImport(std::nullopt);
        co_return;
    }
    // The count is shared by the closure that writes it and the coroutine that reads it after the
    // save, so it lives as long as either needs it.
    auto added = std::make_shared<std::int64_t>(0);
    // Saved without isSaving: isReadingImport already holds everything else off.
    QFuture<SavedJournal> saving = saveChangedJournal(
        [records = std::move(records), added, now = clock_.now()](Journal& journal) {
            *added = importInstallations(journal, records);
            // Set even when no record was added. Otherwise an empty package history would leave
            // the journal looking untouched, and the import would run again at the next call.
            journal.initialHistoryImportCompletedAt = now;
            return true;
        });
    TakenResult taking(std::move(saving));
    SavedJournal saved = co_await taking;
    if (!self) {
        co_return;
    }
    // After a failed save nothing is published: the model's journal keeps no completion time, so
    // the initial import can still be tried again.
    if (saved.failure) {
        endInitialImport(initialImportFailed());
        co_return;
    }
    // The journal is published before the message and the flags change, so the new records are in
    // place when the import is announced as finished.
    publishJournal(std::move(saved.journal), std::move(saved.history), std::move(saved.merged));
    endInitialImport(addedMessage(*added, leftOut));
}

// Reads without writing to the journal. The result stays in the model for the person to choose
// from; importHistory does the saving.
QCoro::Task<> AppModel::previewImport() {
    if (!canRecord() || busy()) {
        co_return;
    }
    QPointer<AppModel> self(this);
    setIsReadingImport(true);
    setImportPresented(true);
    // The preview and the error of an earlier read are cleared before the wait, so neither is
    // taken for the result of this one.
    setImportPreview(std::nullopt);
    setImportError(std::nullopt);

    std::optional<InstallationPreview> preview;
    std::optional<std::string> failure;
    try {
        QCoro::Task<InstallationPreview> reading = previewReader_();
        preview = co_await reading;
    } catch (...) {
        failure = describeFailure(std::current_exception());
    }
    if (!self) {
        co_return;
    }
    // Exactly one of the two is set at this point: the preview if the read returned, the failure
    // if it threw.
    if (preview) {
        setImportPreview(std::move(preview));
    } else {
        setImportError(std::move(failure));
    }
    setIsReadingImport(false);
}

// Takes the records by value and moves them into the change, so they stay valid through the wait
// whatever happens to the caller's list.
QCoro::Task<> AppModel::importHistory(std::vector<InstallationRecord> records) {
    if (!canRecord() || busy()) {
        co_return;
    }
    QPointer<AppModel> self(this);
    QCoro::Task<bool> committing =
        commit([records = std::move(records), now = clock_.now()](Journal& journal) {
            // A count below one reports no change and leaves the completion time alone. The
            // initial import differs: it sets the time even for zero records.
            if (importInstallations(journal, records) < 1) {
                return false;
            }
            if (!journal.initialHistoryImportCompletedAt) {
                // An import by hand also completes the initial one.
                journal.initialHistoryImportCompletedAt = now;
            }
            return true;
        });
    const bool saved = co_await committing;
    // Without a save the import stays presented and the view is left as it was.
    if (!self || !saved) {
        co_return;
    }
    // The view is moved to where the new records can be seen: the week's range, the timeline and
    // no search text that might hide them.
    setRange(std::string(toRaw(HistoryTimeWindow::week)));
    setNavigation(SidebarDestination::timeline());
    setSearch("");
    // Not redundant: setNavigation returns before clearing the selection when the timeline was
    // already shown.
    setSelected(std::nullopt);
    setImportPresented(false);
}

} // namespace kestrune
