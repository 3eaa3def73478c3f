#include "app/model/AppModel.h"

#include <algorithm>

namespace kestrune {

namespace {

struct EmptyTimelineTexts {
    const char* title;
    const char* explanation;
};

} // namespace

const Snapshot* AppModel::latest() const {
    return journal_->snapshots.empty() ? nullptr : &journal_->snapshots.back();
}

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

bool AppModel::hasIncompleteSnapshotHistory() const {
    const Baseline* baseline = selectedBaseline();
    if (isStateComparison() || baseline == nullptr) {
        return false;
    }
    const Date saved = baseline->snapshot.timestamp;
    if (journal_->eventsPrunedThrough) {
        return saved < *journal_->eventsPrunedThrough;
    }
    // Without a record of pruning, only a full journal can have lost events.
    if (journal_->events.size() < Journal::eventLimit) {
        return false;
    }
    return saved < journal_->events.front().timestamp;
}

ObservationCoverageReport AppModel::observationCoverage() const {
    const Baseline* baseline = selectedBaseline();
    const Date after = baseline ? baseline->snapshot.timestamp : timeWindowCutoff(observationNow_);
    return ObservationCoverageReport::build(journal_->snapshots, after, observationNow_);
}

namespace {

EmptyTimelineTexts emptyTimelineTexts(const AppModel& model) {
    const Snapshot* newest = model.latest();
    if (newest == nullptr) {
        return {"Your Computer’s Story Starts Here",
                "The first observation gives Kestrune a starting point. Future changes will "
                "appear here."};
    }
    if (!newest->coverage.issues.empty()) {
        return {"Some Locations Couldn’t Be Observed",
                "No matching changes were recorded. Open Observation Coverage to see which "
                "locations were unavailable."};
    }
    const auto coverage = model.observationCoverage();
    if (std::any_of(coverage.gaps.begin(), coverage.gaps.end(),
                    [](const ObservationGap& gap) { return gap.isOngoing; })) {
        return {"Waiting for a New Observation",
                "Kestrune has not captured a recent observation. Use Check Now to capture your "
                "computer’s current state."};
    }
    if (model.journal().snapshots.size() == 1) {
        return {"Starting Point Saved",
                "Future observations can be compared with this starting point. No observed "
                "change history is available yet."};
    }
    if (coverage.gaps.empty()) {
        return {"No Matching Changes Recorded",
                "No recorded events match the selected period and filters. Only readable "
                "locations and meaningful changes are compared."};
    }
    return {"No Matching Changes Recorded",
            "No matching changes were recorded in this range. Changes that happened and were "
            "reversed between observations may be missing."};
}

} // namespace

std::string AppModel::emptyTimelineTitle() const {
    return emptyTimelineTexts(*this).title;
}

std::string AppModel::emptyTimelineExplanation() const {
    return emptyTimelineTexts(*this).explanation;
}

} // namespace kestrune
