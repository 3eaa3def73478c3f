/*
 * Answers what the journal can and cannot say about the period on view, and chooses the text shown
 * when the timeline is empty. The selected baseline, if there is one, sets where the period
 * starts; otherwise the time window does. The coverage report is built from that start, and
 * emptyTimelineTexts combines it with the newest snapshot's issues and the last two folder
 * measurements. The methods here only read the model.
 */
#include "app/model/AppModel.h"

#include "core/journal/ByteCountFormat.h"
#include "core/journal/DiffEngine.h"
#include "core/platform/Checked.h"
#include "core/platform/Translate.h"

#include <algorithm>
#include <limits>

namespace kestrune {

namespace {

struct EmptyTimelineTexts {
    std::string title;
    std::string explanation;
};

} // namespace

// Null when nothing was captured yet. Snapshots are taken to be in time order, the newest last.
// The pointer leads into the journal's own list, so it must not be kept once that list changes.
const Snapshot* AppModel::latest() const {
    return journal_->snapshots.empty() ? nullptr : &journal_->snapshots.back();
}

// Null both when no baseline is active and when the active id matches none in the journal, so
// callers need not tell the two apart.
const Baseline* AppModel::selectedBaseline() const {
    if (!activeBaselineID_) {
        return nullptr;
    }
    const auto found = std::find_if(
        journal_->baselines.begin(), journal_->baselines.end(),
        [this](const Baseline& baseline) { return baseline.id == *activeBaselineID_; });
    return found == journal_->baselines.end() ? nullptr : &*found;
}

bool AppModel::isStateComparison() const {
    return selectedBaseline() != nullptr && snapshotViewMode_ == SnapshotViewMode::states;
}

// Tells whether events after the baseline may be gone from the journal. A comparison of states
// does not depend on events, so it is never incomplete in this sense.
bool AppModel::hasIncompleteSnapshotHistory() const {
    const Baseline* baseline = selectedBaseline();
    if (isStateComparison() || baseline == nullptr) {
        return false;
    }
    const Date saved = baseline->snapshot.timestamp;
    if (journal_->eventsPrunedThrough) {
        // The comparison is strict: with events pruned through 10:00, a baseline of 09:59 is
        // incomplete and one of 10:00 is not.
        return saved < *journal_->eventsPrunedThrough;
    }
    // Without a record of pruning, only a full journal can have lost events.
    if (journal_->events.size() < Journal::eventLimit) {
        return false;
    }
    // The first event is taken as the oldest one kept. A baseline saved before it may have had
    // events that were dropped.
    return saved < journal_->events.front().timestamp;
}

ObservationCoverageReport AppModel::observationCoverage() const {
    const Baseline* baseline = selectedBaseline();
    // An active baseline takes precedence over the selected range. The cutoff and the end of the
    // report use the same observationNow_, so both ends are measured from one instant.
    const Date after = baseline ? baseline->snapshot.timestamp : timeWindowCutoff(observationNow_);
    return ObservationCoverageReport::build(journal_->snapshots, after, observationNow_);
}

namespace {

// The prefixes are compared with the issue text as captured and are not translated. Rewording an
// issue where it is produced means changing it here too.
bool isStorageIssue(std::string_view issue) {
    for (std::string_view prefix : {"Storage · ", "Earlier storage measurements",
                                    "Application storage", "Application size history"}) {
        if (issue.starts_with(prefix)) {
            return true;
        }
    }
    return false;
}

// Whether a capture's issue leaves part of what `destination` lists unobserved. The timeline
// and the snapshots show everything; a view of one kind of record only its own.
bool concerns(std::string_view issue, WorkspaceDestination destination) {
    switch (destination) {
    case WorkspaceDestination::timeline:
    case WorkspaceDestination::snapshots:
        return true;
    case WorkspaceDestination::storage:
    case WorkspaceDestination::folderSizes:
        return isStorageIssue(issue);
    case WorkspaceDestination::applications:
        return issue.starts_with("Applications: ");
    case WorkspaceDestination::background:
        return issue.starts_with("Background items: ");
    default:
        // For the other views an issue is not taken as the reason for an empty list, so the later
        // explanations get their turn.
        return false;
    }
}

// The smallest 64-bit value has no positive counterpart, and negating it would overflow. It is
// mapped to the largest value, one less than its true size.
std::int64_t magnitude(std::int64_t change) {
    return change == std::numeric_limits<std::int64_t>::min()
               ? std::numeric_limits<std::int64_t>::max()
               : (change < 0 ? -change : change);
}

// Why the storage views list nothing although folders were measured twice: the largest change of
// the last comparison, and the size a change of that folder must reach to be recorded.
std::optional<std::string> belowThreshold(const std::vector<Snapshot>& snapshots) {
    if (snapshots.size() < 2) {
        return std::nullopt;
    }
    const Snapshot& before = snapshots[snapshots.size() - 2];
    const Snapshot& after = snapshots.back();
    const FolderSize* largest = nullptr;
    std::int64_t largestChange = 0;
    for (const FolderSize& folder : after.folders) {
        const auto previous =
            std::find_if(before.folders.begin(), before.folders.end(),
                         [&](const FolderSize& earlier) { return earlier.path == folder.path; });
        // A folder missing from the earlier snapshot has no change to measure, so its whole size
        // is not mistaken for growth.
        if (previous == before.folders.end()) {
            continue;
        }
        const std::int64_t change = Checked::sub(folder.bytes, previous->bytes);
        // The first folder measured twice is taken even if its change is zero, which keeps
        // "nothing changed" apart from "nothing to compare". After that only a larger change wins:
        // of 0, -3 and 3 MB, the -3 stays, as the first of two equal sizes.
        if (!largest || magnitude(change) > magnitude(largestChange)) {
            largest = &folder;
            largestChange = change;
        }
    }
    if (!largest) {
        return std::nullopt;
    }
    // The threshold belongs to the folder with the largest change, as the trash has its own.
    const std::int64_t threshold =
        largest->isTrash() ? DiffEngine::trashThreshold : DiffEngine::folderThreshold;
    // A change that did reach it is hidden by the filters or the range: the texts for that say so.
    if (magnitude(largestChange) >= threshold) {
        return std::nullopt;
    }
    std::string explanation;
    if (largestChange == 0) {
        explanation = translate("No measured folder changed size since the previous observation.");
    } else {
        // The sign picks the sentence and the size is given without it: a change of -3 MB reads as
        // "shrank by" 3 MB.
        explanation = fillIn(largestChange > 0
                                 // TRANSLATORS: {folder} is a folder's name; {change} and
                                 // {threshold} are sizes, as "12.3 MB".
                                 ? translate("{folder} grew by {change} since the previous "
                                             "observation, below the {threshold} change that "
                                             "records a storage event.")
                                 // TRANSLATORS: {folder} is a folder's name; {change} and
                                 // {threshold} are sizes, as "12.3 MB".
                                 : translate("{folder} shrank by {change} since the previous "
                                             "observation, below the {threshold} change that "
                                             "records a storage event."),
                             {{"folder", largest->name},
                              {"change", byteString(magnitude(largestChange))},
                              {"threshold", byteString(threshold)}});
    }
    return explanation;
}

// The checks run from the most basic reason to the most general one, and the first that fits wins.
// Moving one changes which text is shown when several apply. Title and explanation are returned
// together so that they speak of the same reason.
EmptyTimelineTexts emptyTimelineTexts(const AppModel& model) {
    const Snapshot* newest = model.latest();
    if (newest == nullptr) {
        return {
            translate("Your Computer’s Story Starts Here"),
            translate("The first observation gives Kestrune a starting point. Future changes will "
                      "appear here.")};
    }
    const WorkspaceDestination destination = model.workspace();
    // Only the newest snapshot's issues count here; one that an earlier capture had and this one
    // does not is no longer a reason.
    if (std::any_of(
            newest->coverage.issues.begin(), newest->coverage.issues.end(),
            [destination](const std::string& issue) { return concerns(issue, destination); })) {
        return {
            translate("Some Locations Couldn’t Be Observed"),
            translate("No matching changes were recorded. Open Observation Coverage to see which "
                      "locations were unavailable.")};
    }
    const auto coverage = model.observationCoverage();
    if (std::any_of(coverage.gaps.begin(), coverage.gaps.end(),
                    [](const ObservationGap& gap) { return gap.isOngoing; })) {
        return {translate("Waiting for a New Observation"),
                translate(
                    "Kestrune has not captured a recent observation. Use Check Now to capture your "
                    "computer’s current state.")};
    }
    // None at all was handled at the top, so this is the case of one observation with nothing to
    // compare it with.
    if (model.journal().snapshots.size() == 1) {
        return {
            translate("Starting Point Saved"),
            translate("Future observations can be compared with this starting point. No observed "
                      "change history is available yet.")};
    }
    if (destination == WorkspaceDestination::storage ||
        destination == WorkspaceDestination::folderSizes) {
        // No reason here means fewer than two snapshots, no folder measured in both, or a change
        // that reached its threshold. The general texts below then apply.
        if (std::optional<std::string> reason = belowThreshold(model.journal().snapshots)) {
            return {translate("No Storage Changes Recorded"), std::move(*reason)};
        }
    }
    // Any gap left at this point has ended, since an ongoing one returned above. Without gaps the
    // text points to the period and filters; with one it warns that changes may have been missed.
    if (coverage.gaps.empty()) {
        return {translate("No Matching Changes Recorded"),
                translate("No recorded events match the selected period and filters. Only readable "
                          "locations and meaningful changes are compared.")};
    }
    return {
        translate("No Matching Changes Recorded"),
        translate("No matching changes were recorded in this range. Changes that happened and were "
                  "reversed between observations may be missing.")};
}

} // namespace

// The texts are worked out anew at each call. Title and explanation match as long as the model
// does not change between the two calls.
std::string AppModel::emptyTimelineTitle() const {
    return emptyTimelineTexts(*this).title;
}

std::string AppModel::emptyTimelineExplanation() const {
    return emptyTimelineTexts(*this).explanation;
}

} // namespace kestrune
