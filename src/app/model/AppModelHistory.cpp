#include "app/model/AppModel.h"

#include "core/activity/ActivityEventBuilder.h"
#include "core/history/JournalInstallations.h"
#include "core/journal/EventBuilder.h"
#include "core/platform/Text.h"

#include <QCoroFuture>
#include <QPointer>

#include <algorithm>
#include <unordered_set>
#include <utility>

namespace kestrune {

namespace {

bool isHistoryEvent(const Event& event) {
    return !(event.memory && event.memory->kind == MemoryRecord::Kind::appUsage);
}

bool isTimelineEvent(const Event& event) {
    return isHistoryEvent(event) && event.category != EventCategory::files &&
           event.category != EventCategory::downloads && event.category != EventCategory::clipboard;
}

std::vector<Event> filtered(const std::vector<StoredEvent>& entries, bool (*keep)(const Event&)) {
    std::vector<Event> kept;
    for (const StoredEvent& entry : entries) {
        if (keep(*entry.event)) {
            kept.push_back(*entry.event);
        }
    }
    return kept;
}

// The present texts of a record joined by single spaces, as the memory search reads them.
bool memoryMatches(const MemoryRecord& record, std::string_view search) {
    if (search.empty()) {
        return true;
    }
    std::string text = record.title;
    for (const auto* part : {&record.text, &record.path, &record.appName, &record.sourceURL}) {
        if (*part) {
            text += ' ';
            text += **part;
        }
    }
    return Text::containsCaseInsensitive(text, search);
}

} // namespace

void AppModel::setJournal(Journal journal) {
    // The merged history points into the journal held so far until the rebuild; keeping it alive
    // keeps the history readable for the change signal's receivers.
    const bool changed = !(journal_ == journal);
    const Journal previous = std::exchange(journal_, std::move(journal));
    if (changed) {
        emit journalChanged();
    }
    rebuildHistory(true);
}

void AppModel::setSystemActivity(std::vector<SystemActivity> records) {
    assign(systemActivity_, std::move(records), &AppModel::systemActivityChanged);
    rebuildHistory(false);
}

std::vector<Event> AppModel::historyEvents() const {
    return filtered(fullHistory_, isHistoryEvent);
}

std::size_t AppModel::historyEventCount() const {
    return static_cast<std::size_t>(
        std::count_if(fullHistory_.begin(), fullHistory_.end(),
                      [](const StoredEvent& entry) { return isHistoryEvent(*entry.event); }));
}

std::vector<Event> AppModel::timelineEvents() const {
    return filtered(fullHistory_, isTimelineEvent);
}

void AppModel::rebuildHistory(bool journalAssigned) {
    // Sorting each part and merging the sorted parts in the order journal, installations,
    // activity, memory gives what one stable sort of them all, in that order, gives.
    // Events equal to ones of the previous parts keep their serials, so the presentation keeps
    // its copies of them; the previous parts are still valid here (see setJournal).
    if (journalAssigned) {
        std::vector<Event> installations = installationEvents(journal_);
        std::vector<StoredEvent> journalPart = storedEvents(journal_.events);
        const std::vector<StoredEvent> installationPart = storedEvents(installations);
        journalPart.insert(journalPart.end(), installationPart.begin(), installationPart.end());
        journalRun_ = newestFirst(std::move(journalPart), journalRun_);
        installationEvents_ = std::move(installations);
    }
    std::vector<Event> activity = ActivityEventBuilder::build(systemActivity_);
    activityRun_ = newestFirst(storedEvents(activity), activityRun_);
    activityEvents_ = std::move(activity);
    fullHistory_ = mergedNewestFirst(mergedNewestFirst(journalRun_, activityRun_), memoryRun_);

    ++historyRevision_;
    emit historyRevisionChanged();
    if (journalAssigned) {
        // Comparisons with the latest snapshot are out of date once the journal changes.
        baselineEvents_.clear();
    }
    refreshPresentation();
}

void AppModel::refreshPresentation() {
    if (comparisonTask_) {
        comparisonTask_->cancelled = true;
        comparisonTask_.reset();
    }
    ++presentationRevision_;
    setIsComparing(false);

    const Baseline* baseline = selectedBaseline();
    const Snapshot* newest = latest();
    if (baseline == nullptr || newest == nullptr) {
        applyPresentation(fullHistory_, true, timeWindowCutoff(clock_.now()),
                          Date::distantFuture());
        return;
    }
    if (snapshotViewMode_ == SnapshotViewMode::timeline) {
        applyPresentation(fullHistory_, true, baseline->snapshot.timestamp, Date::distantFuture());
        return;
    }
    const auto cached = baselineEvents_.find(baseline->id);
    if (cached != baselineEvents_.end()) {
        applyPresentation(cached->second.entries, false, Date::distantPast(),
                          Date::distantFuture());
        return;
    }
    // Shown empty, with the counts of the previous refresh, until the comparison ends.
    setIsComparing(true);
    if (presenter_.clear()) {
        emit presentationChanged();
    }
    startComparison(*baseline, *newest);
}

void AppModel::applyPresentation(const std::vector<StoredEvent>& events, bool timelineOnly,
                                 Date cutoff, Date through) {
    // Outside a state comparison the counts come from the timeline, whatever the list shows.
    const bool stateComparison = isStateComparison();
    auto counts = stateComparison ? countDestinations(events, timelineOnly, cutoff, through)
                                  : countDestinations(fullHistory_, true, cutoff, through);
    countMemoryRecords(counts);
    assign(sidebarCounts_, std::move(counts), &AppModel::sidebarCountsChanged);

    const std::optional<std::set<EventCategory>> categories =
        categoryFilters_.empty() ? std::nullopt : std::optional(categoryFilters_);
    const bool changed = presenter_.present(
        events,
        [&](const Event& event) {
            return (!timelineOnly || isTimelineEvent(event)) && includesWorkspaceEvent(event);
        },
        cutoff, through, categories, search_);
    if (changed) {
        emit presentationChanged();
    }
}

std::map<WorkspaceDestination, std::int64_t>
AppModel::countDestinations(const std::vector<StoredEvent>& source, bool timelineOnly, Date cutoff,
                            Date through) const {
    std::map<WorkspaceDestination, std::int64_t> counts;
    std::vector<WorkspaceDestination> counted;
    for (WorkspaceDestination destination : allWorkspaceDestinations) {
        if (destination != WorkspaceDestination::folderSizes &&
            destination != WorkspaceDestination::snapshots) {
            counts[destination] = 0;
            counted.push_back(destination);
        }
    }
    for (const StoredEvent& entry : source) {
        const Event& event = *entry.event;
        if ((timelineOnly && !isTimelineEvent(event)) ||
            !TimelinePresentation::keeps(event, cutoff, through, search_)) {
            continue;
        }
        for (WorkspaceDestination destination : counted) {
            if (includes(destination, event)) {
                ++counts[destination];
            }
        }
    }
    return counts;
}

void AppModel::countMemoryRecords(std::map<WorkspaceDestination, std::int64_t>& counts) const {
    // Always the time window at this moment, also while a saved snapshot is shown; the start
    // itself counts.
    const Date start = timeWindowCutoff(clock_.now());
    std::unordered_set<std::string_view> files;
    std::unordered_set<std::string_view> downloads;
    std::int64_t clipboard = 0;
    for (const StoredEvent& entry : fullHistory_) {
        const Event& event = *entry.event;
        if (!event.memory || !isHistoryEvent(event)) {
            continue;
        }
        const MemoryRecord& record = *event.memory;
        if (record.timestamp < start || !memoryMatches(record, search_)) {
            continue;
        }
        const std::string_view key = record.path ? *record.path : record.id;
        if (record.isFile()) {
            files.insert(key);
        }
        if (record.kind == MemoryRecord::Kind::downloaded) {
            downloads.insert(key);
        }
        if (record.kind == MemoryRecord::Kind::clipboard) {
            ++clipboard;
        }
    }
    counts[WorkspaceDestination::files] = static_cast<std::int64_t>(files.size());
    counts[WorkspaceDestination::downloads] = static_cast<std::int64_t>(downloads.size());
    counts[WorkspaceDestination::clipboard] = clipboard;
}

void AppModel::startComparison(const Baseline& saved, const Snapshot& latest) {
    comparisonTask_ = std::make_shared<PendingComparison>();
    // Runs on by itself; its result comes back through the checks in compare().
    compare(saved.snapshot, latest, saved.id, presentationRevision_, comparisonTask_);
}

QCoro::Task<> AppModel::compare(Snapshot saved, Snapshot latest, Uuid id, std::uint64_t revision,
                                std::shared_ptr<PendingComparison> pending) {
    QPointer<AppModel> self(this);
    // A cancelled comparison still runs to its end; only its result is dropped.
    QFuture<std::vector<Event>> work =
        comparisons_([saved = std::move(saved), latest = std::move(latest)] {
            return TimelinePresentation::newestFirst(EventBuilder::build(saved, latest));
        });
    std::vector<Event> events = co_await work;
    if (pending->cancelled || !self || self->presentationRevision_ != revision) {
        co_return;
    }
    ComparedEvents& stored = baselineEvents_[id];
    stored.events = std::move(events);
    stored.entries = storedEvents(stored.events);
    comparisonTask_.reset();
    setIsComparing(false);
    applyPresentation(stored.entries, false, Date::distantPast(), Date::distantFuture());
}

void AppModel::setIsComparing(bool comparing) {
    assign(isComparing_, comparing, &AppModel::isComparingChanged);
}

} // namespace kestrune
