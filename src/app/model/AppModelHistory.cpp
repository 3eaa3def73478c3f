/*
 * Merges the events of the journal, the system activity and the memory into one list, newest
 * first, and derives from it what is presented. Each source keeps its own sorted run, so a change
 * to one sorts only that run and merges again. assignHistory() installs the merged list, raises
 * historyRevision_, starts folding the search texts in the background and calls
 * refreshPresentation(), which shows either a timeline or a comparison of two snapshots. Entries
 * only point at their events, so the containers they point into must outlive them. Background
 * results are matched against a revision or the identity of the runs before they are used.
 */
#include "app/model/AppModel.h"

#include "app/platform/BackgroundRelease.h"
#include "app/platform/BackgroundWork.h"
#include "app/platform/TakenResult.h"
#include "core/activity/ActivityEventBuilder.h"
#include "core/history/JournalInstallations.h"
#include "core/journal/EventBuilder.h"
#include "core/memory/MemoryHistoryQuery.h"
#include "core/platform/Text.h"

#include <QCoroFuture>
#include <QPointer>

#include <algorithm>
#include <functional>
#include <unordered_set>
#include <utility>

namespace kestrune {

namespace {

// Copies the events themselves, not the entries, so the result stays valid after the history is
// replaced. The order of the entries is kept.
std::vector<Event> filtered(const std::vector<StoredEvent>& entries, bool (*keep)(const Event&)) {
    std::vector<Event> kept;
    for (const StoredEvent& entry : entries) {
        if (keep(*entry.event)) {
            kept.push_back(*entry.event);
        }
    }
    return kept;
}

} // namespace

// Makes the journal's sorted run from its own events and the installation events derived from it.
// The journal passed in must already be where it will stay, because the entries point into it.
AppModel::JournalHistory AppModel::journalHistory(const Journal& journal,
                                                  const std::vector<StoredEvent>& previousRun) {
    // Events equal to ones of the previous run keep their serials, so the presentation keeps its
    // copies of them; the previous run must still be valid here.
    auto installations = BackgroundRelease::shared(installationEvents(journal));
    // The entries point into the vectors they are made from. That is why the installations were
    // moved to their shared home first: entries made before that would point into the old place.
    std::vector<StoredEvent> journalPart = storedEvents(journal.events);
    const std::vector<StoredEvent> installationPart = storedEvents(*installations);
    journalPart.insert(journalPart.end(), installationPart.begin(), installationPart.end());
    // Counted once per part and kept beside the run, so a later merge only adds the numbers: 120
    // from the journal and 5 installations give 125.
    const std::size_t shown = historyEventsIn(journal.events) + historyEventsIn(*installations);
    return {std::move(installations),
            BackgroundRelease::shared(newestFirst(std::move(journalPart), previousRun)), shown};
}

// Takes the parts held when the save was queued, swaps in the new journal's run and count, and
// merges. The run's pointer is shared between the history and the merge, which lets holdsPartsOf()
// recognise it after publishing.
AppModel::SavedJournal AppModel::savedJournal(std::shared_ptr<const Journal> journal,
                                              const std::vector<StoredEvent>& previousRun,
                                              HistoryParts parts) {
    JournalHistory history = journalHistory(*journal, previousRun);
    parts.journalRun = history.run;
    parts.journalShown = history.historyEvents;
    return {std::move(journal), std::move(history), std::nullopt, merged(parts)};
}

// Gathers what a merge on another thread needs, so that the work does not read the model's
// members. The storage at the end owns the events the runs point at, even if the model replaces
// them meanwhile.
AppModel::HistoryParts AppModel::historyParts() const {
    return {journalRun_,
            activityRun_,
            memoryRun_,
            memoryEvents_,
            memoryKeys_,
            journalHistoryEvents_,
            activityHistoryEvents_,
            memoryHistoryEvents_,
            timelineInputs(),
            historyStorage()};
}

AppModel::MergedHistory AppModel::merged(const HistoryParts& parts) {
    MergedHistory merged{parts.journalRun,
                         parts.activityRun,
                         parts.memoryRun,
                         mergedHistory(*parts.journalRun, *parts.activityRun, *parts.memoryRun),
                         parts.journalShown + parts.activityShown + parts.memoryShown,
                         std::nullopt};
    // Without inputs a state comparison is showing, and no timeline is prepared. No folded search
    // texts are passed, as those held by the model belong to the previous history.
    if (parts.inputs) {
        merged.timeline = prepareTimeline(merged.history, *parts.memoryEvents, *parts.memoryKeys,
                                          nullptr, *parts.inputs);
    }
    return merged;
}

// Compares pointers, not contents. If the activity was replaced while a save ran, even by equal
// events, the prepared merge no longer counts and the caller merges again.
bool AppModel::holdsPartsOf(const MergedHistory& merged) const {
    return merged.journalRun == journalRun_ && merged.activityRun == activityRun_ &&
           merged.memoryRun == memoryRun_;
}

// Builds and sorts on the calling thread, unlike the save path. The comparison comes first because
// the journal is moved away in the next step. An equal journal gives no journalChanged signal, but
// the history is still rebuilt.
void AppModel::setJournal(Journal journal) {
    const bool changed = !(*journal_ == journal);
    auto shared = BackgroundRelease::shared(std::move(journal));
    JournalHistory history = journalHistory(*shared, *journalRun_);
    assignJournal(std::move(shared), std::move(history), changed);
}

// Taken as a change without comparing the journals, so journalChanged is always emitted.
void AppModel::publishJournal(std::shared_ptr<const Journal> journal, JournalHistory history,
                              std::optional<MergedHistory> merged) {
    assignJournal(std::move(journal), std::move(history), true, std::move(merged));
}

void AppModel::assignJournal(std::shared_ptr<const Journal> journal, JournalHistory history,
                             bool changed, std::optional<MergedHistory> merged) {
    // The merged history points into the journal held so far until the rebuild; keeping it alive
    // keeps the history readable for the change signal's receivers.
    const std::shared_ptr<const Journal> previous = std::exchange(journal_, std::move(journal));
    const auto previousInstallations =
        std::exchange(installationEvents_, std::move(history.installations));
    const auto previousRun = std::exchange(journalRun_, std::move(history.run));
    // Set before the branches below, as rebuildHistory() adds it to the other parts' counts.
    journalHistoryEvents_ = history.historyEvents;
    // Receivers find the new journal here together with the old merged history and its old count;
    // those follow with historyRevisionChanged.
    if (changed) {
        emit journalChanged();
    }
    // A history merged with the other parts held now was made with the journal, off the main
    // thread; otherwise it is merged here.
    if (merged && holdsPartsOf(*merged)) {
        assignHistory(std::move(merged->history), true, merged->historyEventCount,
                      std::move(merged->timeline));
    } else {
        rebuildHistory(true);
    }
}

// Even equal records lead to a new merge and refresh, which also moves the start of the time
// window up to the present moment.
void AppModel::setSystemActivity(std::vector<SystemActivity> records) {
    if (!assign(systemActivity_, std::move(records), &AppModel::systemActivityChanged)) {
        // The events stay where they are: storing equal ones anew would move the presentation.
        rebuildHistory(false);
        return;
    }
    auto activity = BackgroundRelease::shared(ActivityEventBuilder::build(systemActivity_));
    // The former run is read here to carry serials over, so the events it points at, still held by
    // activityEvents_, may be replaced only afterwards.
    activityRun_ = std::make_shared<const std::vector<StoredEvent>>(
        newestFirst(storedEvents(*activity), *activityRun_));
    activityHistoryEvents_ = historyEventsIn(*activity);
    // The merged history points into the previous events until the rebuild.
    const auto previous = std::exchange(activityEvents_, std::move(activity));
    rebuildHistory(false);
}

std::vector<Event> AppModel::historyEvents() const {
    return filtered(fullHistory_, isHistoryEvent);
}

// The history is sorted newest first, so the walk can stop at the limit: with a limit of 3 it ends
// at the third event that passes both tests, however long the history is. A limit of 0 gives an
// empty list without calling keep.
std::vector<Event>
AppModel::newestHistoryEvents(std::size_t limit,
                              const std::function<bool(const Event&)>& keep) const {
    std::vector<Event> kept;
    for (auto entry = fullHistory_.begin(); entry != fullHistory_.end() && kept.size() < limit;
         ++entry) {
        if (isHistoryEvent(*entry->event) && keep(*entry->event)) {
            kept.push_back(*entry->event);
        }
    }
    return kept;
}

bool AppModel::isHistoryEvent(const Event& event) {
    // The namespace is needed: unqualified, the name would find this member and call itself
    // without end.
    return kestrune::isHistoryEvent(event);
}

std::size_t AppModel::historyEventsIn(const std::vector<Event>& events) {
    return static_cast<std::size_t>(std::count_if(events.begin(), events.end(), isHistoryEvent));
}

// The number noted with the last merge, so asking for it costs no walk through the history.
std::size_t AppModel::historyEventCount() const {
    return historyEventCount_;
}

std::vector<Event> AppModel::timelineEvents() const {
    return filtered(fullHistory_, isTimelineEvent);
}

std::vector<StoredEvent> AppModel::mergedHistory(const std::vector<StoredEvent>& journalRun,
                                                 const std::vector<StoredEvent>& activityRun,
                                                 const std::vector<StoredEvent>& memoryRun) {
    // Sorting each part and merging the sorted parts in the order journal, installations,
    // activity, memory gives what one stable sort of them all, in that order, gives.
    return mergedNewestFirst(mergedNewestFirst(journalRun, activityRun), memoryRun);
}

// journalAssigned is passed on to assignHistory(), where true drops the cached comparisons.
// Activity changes pass false, since they leave the compared snapshots alone.
void AppModel::rebuildHistory(bool journalAssigned) {
    // The parts that changed were sorted already (the journal's off the main thread).
    assignHistory(mergedHistory(*journalRun_, *activityRun_, *memoryRun_), journalAssigned,
                  journalHistoryEvents_ + activityHistoryEvents_ + memoryHistoryEvents_,
                  std::nullopt);
}

void AppModel::assignHistory(std::vector<StoredEvent> merged, bool journalAssigned,
                             std::size_t eventCount, std::optional<PreparedTimeline> prepared) {
    // Freed off the main thread: a history of tens of thousands of entries.
    BackgroundRelease::later(
        [previous = std::exchange(fullHistory_, std::move(merged))]() mutable { previous = {}; });
    // Raised before the steps below, which all record or compare it: the prepared timeline is
    // tagged with it, and foldSearchTexts() remembers it to tell later whether its result still
    // fits.
    ++historyRevision_;
    historyEventCount_ = eventCount;
    // Assigned even when empty, so a timeline prepared for an older history cannot linger.
    preparedTimeline_ = std::move(prepared);
    preparedRevision_ = historyRevision_;
    foldSearchTexts();
    emit historyRevisionChanged();
    // Comparisons with the latest snapshot are out of date once the journal changes; the
    // presentation may name their events until it is refreshed.
    const auto previousComparisons =
        journalAssigned ? std::exchange(baselineEvents_, {}) : decltype(baselineEvents_){};
    refreshPresentation();
}

// Batches may nest, and only the end of the outermost refreshes, once. With two nested batches and
// three refreshes held back, the inner end lowers the depth from 2 to 1 and leaves the flag; the
// outer end clears it and refreshes a single time.
AppModel::PresentationBatch::~PresentationBatch() {
    if (--model_.batchDepth_ == 0 && std::exchange(model_.refreshHeldBack_, false)) {
        model_.refreshPresentation();
    }
}

// Ends the running comparison's claim on the list, then takes one of three ways: a timeline at
// once, a cached comparison at once, or an empty list while a new comparison runs.
void AppModel::refreshPresentation() {
    if (batchDepth_ > 0) {
        refreshHeldBack_ = true;
        return;
    }
    if (comparisonTask_) {
        comparisonTask_->cancelled = true;
        comparisonTask_.reset();
    }
    // A comparison started earlier carries the old number, so compare() drops its result.
    ++presentationRevision_;
    setIsComparing(false);

    if (const std::optional<TimelineInputs> inputs = timelineInputs()) {
        presentTimeline(*inputs);
        return;
    }
    // Both pointers are set here: timelineInputs() gives no inputs only when a baseline is
    // selected and a latest snapshot exists.
    const Baseline* baseline = selectedBaseline();
    const Snapshot* newest = latest();
    const auto cached = baselineEvents_.find(baseline->id);
    if (cached != baselineEvents_.end()) {
        applyPresentation(cached->second.entries, false, Date::distantPast(),
                          Date::distantFuture());
        return;
    }
    // Shown empty, with the counts of the previous refresh, until the comparison ends.
    setIsComparing(true);
    // With no presented filter, presentationFollowsSelection() is false until the comparison has
    // been applied.
    presentedFilter_.reset();
    if (presenter_.clear()) {
        emit presentationChanged();
    }
    startComparison(*baseline, *newest);
}

// Decides between timeline and comparison. Without a selected baseline or a latest snapshot the
// timeline covers the time window; with both, in timeline mode, it starts at the baseline's
// timestamp; otherwise the empty result asks for a state comparison. No chosen categories means no
// restriction, not an empty list.
std::optional<TimelineInputs> AppModel::timelineInputs() const {
    const Date now = clock_.now();
    TimelineInputs inputs{.after = timeWindowCutoff(now),
                          .through = Date::distantFuture(),
                          .memoryStart = timeWindowCutoff(now),
                          .search = search_,
                          .filter = workspaceFilter(),
                          .categories = categoryFilters_.empty() ? std::nullopt
                                                                 : std::optional(categoryFilters_)};
    const Baseline* baseline = selectedBaseline();
    if (baseline == nullptr || latest() == nullptr) {
        return inputs;
    }
    if (snapshotViewMode_ == SnapshotViewMode::timeline) {
        // Only the events move to the baseline's time. memoryStart keeps the time window, in line
        // with countMemoryRecords().
        inputs.after = baseline->snapshot.timestamp;
        return inputs;
    }
    return std::nullopt;
}

// A timeline prepared with the save is used at most once: it is taken out here whether or not it
// fits.
void AppModel::presentTimeline(const TimelineInputs& inputs) {
    std::optional<PreparedTimeline> prepared = std::exchange(preparedTimeline_, std::nullopt);
    // The search, the filter or the window may have changed since the preparation, so the revision
    // alone is not enough; the inputs are compared too.
    if (!prepared || preparedRevision_ != historyRevision_ ||
        !preparedFor(prepared->inputs, inputs, fullHistory_)) {
        prepared = prepareTimeline(fullHistory_, *memoryEvents_, *memoryKeys_,
                                   searchTextsFor(fullHistory_), inputs);
    }
    assign(sidebarCounts_, std::move(prepared->counts), &AppModel::sidebarCountsChanged);
    presentedFilter_ = prepared->inputs.filter;
    if (presenter_.show(std::move(prepared->selection))) {
        emit presentationChanged();
    }
}

// Shows the given entries and works out the sidebar counts for them. In this file it serves
// finished comparisons, which pass the widest range of dates and no timeline restriction.
void AppModel::applyPresentation(const std::vector<StoredEvent>& events, bool timelineOnly,
                                 Date cutoff, Date through) {
    // The search is matched once here; what follows filters the matching events only.
    std::vector<StoredEvent> matchingShown;
    // shown refers either to events or to matchingShown, so that vector has to live as long as
    // shown is used.
    const std::vector<StoredEvent>& shown = searched(events, matchingShown);
    // Outside a state comparison the counts come from the timeline, whatever the list shows.
    std::map<WorkspaceDestination, std::int64_t> counts;
    if (isStateComparison()) {
        counts = countDestinations(shown, timelineOnly, cutoff, through);
    } else if (&events == &fullHistory_) {
        // When the entries are the full history itself, the search has already been matched
        // against it and the result is used again for the counts.
        counts = countDestinations(shown, true, cutoff, through);
    } else {
        std::vector<StoredEvent> matchingTimeline;
        counts = countDestinations(searched(fullHistory_, matchingTimeline), true, cutoff, through);
    }
    // Has to follow the counting above, because it overwrites three of the destinations.
    countMemoryRecords(counts);
    assign(sidebarCounts_, std::move(counts), &AppModel::sidebarCountsChanged);

    const std::optional<std::set<EventCategory>> categories =
        categoryFilters_.empty() ? std::nullopt : std::optional(categoryFilters_);
    const WorkspaceFilter filter = workspaceFilter();
    presentedFilter_ = filter;
    const bool changed = presenter_.present(shown,
                                            [&](const Event& event) {
                                                return (!timelineOnly || isTimelineEvent(event)) &&
                                                       filter.includes(event);
                                            },
                                            cutoff, through, categories, {});
    if (changed) {
        emit presentationChanged();
    }
}

// With an empty search the entries come back uncopied and matching stays untouched. Otherwise the
// result refers to matching, which the caller must keep.
const std::vector<StoredEvent>& AppModel::searched(const std::vector<StoredEvent>& entries,
                                                   std::vector<StoredEvent>& matching) const {
    if (search_.empty()) {
        return entries;
    }
    matching = eventsMatching(entries, search_, searchTextsFor(entries));
    return matching;
}

// The folded texts go by position, so they fit only the very list they were made from, at the same
// revision. The address is compared for that reason: a copy or a filtered list gets null, even
// with equal entries.
const EventSearchTexts* AppModel::searchTextsFor(const std::vector<StoredEvent>& entries) const {
    const bool ready = &entries == &fullHistory_ && searchTextsRevision_ == historyRevision_;
    return ready ? searchTexts_.get() : nullptr;
}

// Null from the moment a new history is assigned until the folding for it has ended.
std::shared_ptr<const EventSearchTexts> AppModel::historySearchTexts() const {
    return searchTextsRevision_ == historyRevision_ ? searchTexts_ : nullptr;
}

std::optional<AppModel::ShownSearchTexts> AppModel::historyShownSearchTexts() const {
    return searchTextsRevision_ == historyRevision_ ? std::optional(shownSearchTexts_)
                                                    : std::nullopt;
}

// Runs without being awaited, and a newer history does not stop it. If it began at revision 7 and
// the history is at 8 when it ends, its result is dropped and the folding started for 8 supplies
// the texts.
QCoro::Task<> AppModel::foldSearchTexts() {
    QPointer<AppModel> self(this);
    const std::int64_t revision = historyRevision_;
    struct Folded {
        std::shared_ptr<const EventSearchTexts> all;
        ShownSearchTexts shown;
    };
    // Until the texts come, a search folds each text as it reads it. Picking the shown events'
    // texts reads every event, so it is done here too.
    QFuture<Folded> folding = BackgroundWork::run(
        [entries = fullHistory_, storage = historyStorage(), previous = searchTexts_] {
            // The entries only point at their events; the captured storage keeps those alive while
            // this runs, even if the model has replaced them.
            auto all = BackgroundRelease::shared(EventSearchTexts::fold(entries, previous.get()));
            HistorySearchTexts texts;
            texts.reserve(entries.size());
            std::vector<std::size_t> positions;
            positions.reserve(entries.size());
            for (std::size_t index = 0; index < entries.size(); ++index) {
                // The two lists run in step: of entries 0, 1 and 2, if 1 is no history event, the
                // positions are 0 and 2, and the second text belongs to entry 2.
                if (isHistoryEvent(*entries[index].event)) {
                    texts.push_back(all->historyText(index));
                    positions.push_back(index);
                }
            }
            return Folded{std::move(all),
                          {BackgroundRelease::shared(std::move(texts)),
                           BackgroundRelease::shared(std::move(positions))}};
        });
    Folded folded = co_await folding;
    if (!self || self->historyRevision_ != revision) {
        co_return;
    }
    self->searchTexts_ = std::move(folded.all);
    self->shownSearchTexts_ = std::move(folded.shown);
    // Until this matches, the accessors withhold the texts. It is set before the signal, so
    // receivers can already read them.
    self->searchTextsRevision_ = revision;
    emit self->historySearchTextsChanged();
}

void AppModel::countMemoryRecords(std::map<WorkspaceDestination, std::int64_t>& counts) const {
    // Always the time window at this moment, also while a saved snapshot is shown; the start
    // itself counts.
    const MemoryCounts memory = kestrune::countMemoryRecords(
        fullHistory_, *memoryEvents_, *memoryKeys_, searchTextsFor(fullHistory_), search_,
        timeWindowCutoff(clock_.now()));
    // Assigned, not added: the values from countDestinations() for these three are replaced.
    counts[WorkspaceDestination::files] = memory.files;
    counts[WorkspaceDestination::downloads] = memory.downloads;
    counts[WorkspaceDestination::clipboard] = memory.clipboard;
}

WorkspaceFilter AppModel::workspaceFilter() const {
    return {workspace_, systemFilters_, activeBaselineID_.has_value()};
}

// False while the list still shows another workspace or filter than the one selected, and while
// nothing has been presented.
bool AppModel::presentationFollowsSelection() const {
    return presentedFilter_ && *presentedFilter_ == workspaceFilter();
}

void AppModel::startComparison(const Baseline& saved, const Snapshot& latest) {
    comparisonTask_ = std::make_shared<PendingComparison>();
    // Runs on by itself; its result comes back through the checks in compare().
    compare(saved.snapshot, latest, saved.id, presentationRevision_, comparisonTask_);
}

// Takes the snapshots by value because the journal they came from may be replaced during the wait;
// references would not survive that.
QCoro::Task<> AppModel::compare(Snapshot saved, Snapshot latest, Uuid id, std::uint64_t revision,
                                std::shared_ptr<PendingComparison> pending) {
    QPointer<AppModel> self(this);
    // A cancelled comparison still runs to its end; only its result is dropped.
    QFuture<std::vector<Event>> work =
        comparisons_([saved = std::move(saved), latest = std::move(latest)] {
            return TimelinePresentation::newestFirst(EventBuilder::build(saved, latest));
        });
    TakenResult taking(std::move(work));
    std::vector<Event> events = co_await taking;
    // The token is tested first, as it needs no model, and the model before its revision is read.
    // Any of the three drops the result without touching the list.
    if (pending->cancelled || !self || self->presentationRevision_ != revision) {
        co_return;
    }
    ComparedEvents& stored = baselineEvents_[id];
    // The events get their shared home before the entries are made, since the entries point into
    // it.
    stored.events = BackgroundRelease::shared(std::move(events));
    stored.entries = storedEvents(*stored.events);
    comparisonTask_.reset();
    setIsComparing(false);
    applyPresentation(stored.entries, false, Date::distantPast(), Date::distantFuture());
}

// Owners of the containers that entries may point into, held without their types just to keep them
// alive. A new source of events has to be added here, or background work could outlive its events.
std::vector<std::shared_ptr<const void>> AppModel::historyStorage() const {
    std::vector<std::shared_ptr<const void>> storage{journal_, installationEvents_, activityEvents_,
                                                     memoryEvents_, journalRun_};
    for (const auto& [id, compared] : baselineEvents_) {
        storage.push_back(compared.events);
    }
    return storage;
}

void AppModel::setIsComparing(bool comparing) {
    assign(isComparing_, comparing, &AppModel::isComparingChanged);
}

} // namespace kestrune
