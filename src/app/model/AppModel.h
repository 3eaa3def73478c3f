#pragma once

#include "app/access/FolderPurpose.h"
#include "app/model/ActivityMonitor.h"
#include "app/model/AppDataLocation.h"
#include "app/model/CaptureProgress.h"
#include "app/model/CaptureSchedule.h"
#include "app/model/MemoryHistory.h"
#include "app/model/ModelServices.h"
#include "app/model/RecordingMode.h"
#include "app/model/SidebarDestination.h"
#include "app/model/SnapshotViewMode.h"
#include "app/model/TimelineHistory.h"
#include "app/model/WorkspaceDestination.h"
#include "app/platform/SerialExecutor.h"
#include "core/activity/BatteryObservation.h"
#include "core/activity/SystemActivity.h"
#include "core/history/HistoryExport.h"
#include "core/history/HistorySearchMatch.h"
#include "core/history/InstallationHistory.h"
#include "core/journal/Event.h"
#include "core/journal/EventSearchTexts.h"
#include "core/journal/Journal.h"
#include "core/journal/ObservationCoverage.h"
#include "core/journal/StoredEvent.h"
#include "core/journal/TimelinePresentation.h"
#include "core/journal/TimelinePresenter.h"
#include "core/platform/Clock.h"
#include "core/platform/Error.h"
#include "core/platform/Files.h"
#include "core/platform/Uuid.h"

#include <QFuture>
#include <QObject>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace kestrune {

class AdditionalHistoryOptions;
class CaptureScheduler;
class FolderAccess;
class JournalStore;
class PowerActivityMonitor;
class Preferences;
class SleepWakeCenter;
struct RecommendedFolder;
class SystemEvents;

// Runs the comparison of a saved snapshot with the latest one away from the main thread. The
// work owns copies of both snapshots and never fails.
using ComparisonRunner =
    std::function<QFuture<std::vector<Event>>(std::function<std::vector<Event>()> work)>;

// What the application passes to the model; every member has the value the application uses.
struct AppModelArguments {
    // A journal store to use instead of one on the data folder. The other data files then lie
    // beside its journal, and the memory history does not observe live activity.
    std::shared_ptr<JournalStore> store;
    // The application's scheduler (not owned); start-up hands it the model's check.
    CaptureScheduler* scheduler = nullptr;
    bool sandboxed = false;
    // A folder-access service to use (not owned) instead of one the model builds.
    FolderAccess* folderAccess = nullptr;
    // The former product's storage switch.
    std::optional<bool> legacyStorageEnabled;
    // Absent: the services' reader.
    RecentHistoryReader recentHistory;
    // Absent: the services' default capture.
    CaptureFunction observe;
    AppDataLocation location = AppDataLocation::current();
    // Where data folders go; nothing when the environment names no home (construction then
    // fails).
    std::optional<std::string> dataHome = DataHomeSources::current().dataHome();
    Clock* clock = &systemClock();
    // Absent: a pool of normal priority.
    ComparisonRunner comparisons;
    // Tells the activity recorder of sleep and wake (not owned); absent: none come.
    SystemEvents* systemEvents = nullptr;
    // The present power-source reading for sleep and wake records, run off the main thread (it
    // must own what it reads); absent: none.
    std::function<std::optional<BatteryObservation>()> readBattery;
    // The activity recorder's files.
    FileSystem* activityFiles = &FileSystem::real();
};

// A choice of the time-window menu.
struct TimeWindowOption {
    std::string identifier;
    std::string title;
    friend bool operator==(const TimeWindowOption&, const TimeWindowOption&) = default;
};

// The one model of the application: it owns the journal store and the journal, the live-activity
// monitors, the memory history, folder access and the capture function, and holds every piece of
// state the windows read. Bound to the main thread.
//
// Every property has a getter and a change signal that fires only when the value really changes.
// Change handlers run inside the setter. Every assignment of the journal or of the activity
// records rebuilds the merged history, also of an equal value; the memory archive does the same
// whenever it is replaced. Every change of what the timeline shows ends in a presentation refresh.
//
// Construction reads settings only: no file of the data folder is read or written and nothing is
// started.
class AppModel : public QObject {
    Q_OBJECT

public:
    // Settings keys of the model itself.
    static constexpr const char* listingTextSizeKey = "listingTextSize";
    static constexpr const char* customWindowDaysKey = "historyCustomWindowDays";
    static constexpr const char* timeWindowKey = "historyTimeWindow";
    static constexpr const char* captureScheduleKey = "captureSchedule";
    static constexpr const char* storageEnabledKey = "storageEnabled";
    static constexpr const char* recordingModeKey = "recordingMode";
    static constexpr const char* needsRecordingBaselineKey = "needsRecordingBaseline";
    // The battery monitor's switch that lets sleep and wake records carry a reading.
    static constexpr const char* batteryHistoryKey = "batteryHistoryEnabled";
    // Saved snapshot names keep this many user-perceived characters.
    static constexpr std::size_t snapshotNameLimit = 80;

    static constexpr std::int64_t minimumListingTextSize = 13;
    static constexpr std::int64_t maximumListingTextSize = 26;
    // Slices of the storage scanner, in entries.
    static constexpr std::int64_t storageEntriesPerSlice = 1000000;

    // Construction without a data folder: there is no home folder to keep the history in.
    class NoDataFolderError : public Error {
    public:
        NoDataFolderError();
    };

    // Throws NoDataFolderError when `arguments.dataHome` is absent.
    AppModel(Preferences& preferences, ModelServices& services, AppModelArguments arguments,
             QObject* parent = nullptr);
    ~AppModel() override;

    // --- services and constants ---
    Preferences& preferences() const { return preferences_; }
    CaptureScheduler* scheduler() const { return scheduler_; }
    bool sandboxed() const { return sandboxed_; }
    FolderAccess& folderAccess() const { return *folderAccess_; }
    AdditionalHistoryOptions& additionalHistory() const { return *additionalHistory_; }
    ActivityMonitor& connectionMonitor() const { return *connectionMonitor_; }
    ActivityMonitor& environmentMonitor() const { return *environmentMonitor_; }
    ActivityMonitor& batteryMonitor() const { return *batteryMonitor_; }
    MemoryHistory& memory() const { return *memory_; }
    // The clock the model reads the time from.
    const Clock& clock() const { return clock_; }
    JournalStore& store() const { return *store_; }
    const std::string& activityURL() const { return activityURL_; }
    CaptureProgress& scanProgress() const { return *scanProgress_; }
    const CaptureFunction& observe() const { return observe_; }
    const RecentHistoryReader& recentHistory() const { return recentHistory_; }

    // --- history ---
    const Journal& journal() const { return *journal_; }
    // The same journal, for work that reads it off the main thread.
    std::shared_ptr<const Journal> sharedJournal() const { return journal_; }
    // Rebuilds the merged history and forgets cached comparisons, also for an equal journal.
    void setJournal(Journal journal);
    const std::vector<SystemActivity>& systemActivity() const { return systemActivity_; }
    // Rebuilds the merged history, also for equal records.
    void setSystemActivity(std::vector<SystemActivity> records);
    std::int64_t historyRevision() const { return historyRevision_; }
    // Whether the events of a newer memory archive are still being built; the merged history
    // holds them once this turns false.
    bool memoryEventsBuilding() const { return memoryBuilding_; }
    // The merged history newest first, without foreground-time memory records.
    std::vector<Event> historyEvents() const;
    // The first `limit` events of historyEvents() that `keep` passes, scanning from the newest
    // only until they are found.
    std::vector<Event> newestHistoryEvents(std::size_t limit,
                                           const std::function<bool(const Event&)>& keep) const;
    // The merged history's entries newest first, foreground-time memory records included; valid
    // until the next historyRevisionChanged.
    const std::vector<StoredEvent>& historyEntries() const { return fullHistory_; }
    // Whether an entry of historyEntries() belongs to historyEvents().
    static bool isHistoryEvent(const Event& event);
    // The folded search texts of historyEntries() once they are folded for its revision (off the
    // main thread, after each change), else null.
    std::shared_ptr<const EventSearchTexts> historySearchTexts() const;
    // The history search's texts of historyEvents(), each with its entry's position in
    // historyEntries(); picked from the folded texts with them, so null until they are.
    struct ShownSearchTexts {
        std::shared_ptr<const HistorySearchTexts> texts;
        std::shared_ptr<const std::vector<std::size_t>> entries;
    };
    std::optional<ShownSearchTexts> historyShownSearchTexts() const;
    // historyEvents().size(), without copying them.
    std::size_t historyEventCount() const;
    // historyEvents() without recent files, downloads and clipboard items.
    std::vector<Event> timelineEvents() const;
    const TimelinePresentation& presentation() const { return presenter_.presentation(); }
    // Whether the presentation was made under the sidebar selection as it stands, so that every
    // event of it passes includesWorkspaceEvent.
    bool presentationFollowsSelection() const;
    const std::map<WorkspaceDestination, std::int64_t>& sidebarCounts() const {
        return sidebarCounts_;
    }
    bool isComparing() const { return isComparing_; }
    Date observationNow() const { return observationNow_; }
    void setObservationNow(Date now);

    // --- observation state, computed at each read ---
    // The journal's last snapshot, or null; valid until the journal is assigned again.
    const Snapshot* latest() const;
    // The saved snapshot named by activeBaselineID(), or null; valid until the journal is
    // assigned again.
    const Baseline* selectedBaseline() const;
    bool isStateComparison() const;
    bool hasIncompleteSnapshotHistory() const;
    ObservationCoverageReport observationCoverage() const;
    std::string emptyTimelineTitle() const;
    std::string emptyTimelineExplanation() const;

    // --- window settings ---
    const std::string& range() const { return range_; }
    void setRange(std::string range);
    std::int64_t customWindowDays() const { return customWindowDays_; }
    void setCustomWindowDays(std::int64_t days);
    std::int64_t listingTextSize() const { return listingTextSize_; }
    void setListingTextSize(std::int64_t size);
    void changeListingTextSize(std::int64_t step);
    const std::string& search() const { return search_; }
    void setSearch(std::string search);
    SnapshotViewMode snapshotViewMode() const { return snapshotViewMode_; }
    void setSnapshotViewMode(SnapshotViewMode mode);
    // Where the current time window starts when it ends at `date`; an unknown window is all.
    Date timeWindowCutoff(Date date) const;
    std::vector<TimeWindowOption> timeWindowOptions() const;
    // Shared and never changed: the export sheet and its writer hold this value, not a copy.
    const std::shared_ptr<const HistoryExport>& exportReport() const { return exportReport_; }
    // Asks for an export of the visible history; nothing while comparing, with nothing shown or
    // while an earlier request is being prepared. The shown events are copied into the report on
    // the background pool; clearExportReport() meanwhile drops the result.
    QCoro::Task<> beginExport();
    void clearExportReport();

    CaptureSchedule captureSchedule() const { return captureSchedule_; }
    // Stores every assignment, also of the current schedule.
    void setCaptureSchedule(CaptureSchedule schedule);
    std::optional<Date> nextAutomaticCapture() const;

    // --- work flags; busy() is their union with the model not yet loaded ---
    bool loaded() const { return loaded_; }
    // Start-up sets it; public for the window tests, which start no model.
    void setLoaded(bool loaded);
    // The failure text the main window shows.
    const std::optional<std::string>& error() const { return error_; }
    void setError(std::optional<std::string> error);
    bool isScanning() const { return isScanning_; }
    bool isSaving() const { return isSaving_; }
    bool isCheckingRecommendedAccess() const { return isCheckingRecommendedAccess_; }
    bool folderManagerPresented() const { return folderManagerPresented_; }
    void setFolderManagerPresented(bool presented);
    bool isManagingFolders() const { return isManagingFolders_; }
    void setIsManagingFolders(bool managing);
    bool isReadingImport() const { return isReadingImport_; }
    // The imports set it; public for the window tests.
    void setIsReadingImport(bool reading);
    bool busy() const;

    // --- start-up, refresh and stop ---
    // Loads the history, restores the recording mode, starts the recorders, restores folder
    // access and ends in folder setup, a capture or a check whether one is due. Nothing while
    // loaded or while another start-up runs; a start-up stopped by an unreadable file runs again
    // at the scheduler's next check. Never throws.
    QCoro::Task<> start();
    bool isStarting() const { return isStarting_; }
    // Captures when the schedule says one is due at `now`.
    QCoro::Task<> refreshIfNeeded(Date now);
    // Stops the scheduler, the memory collectors and every monitor; changes no setting and no
    // observable state.
    void stopAutomaticCaptures();
    // Completes once every journal save asked for so far has ended.
    QFuture<void> finishJournalWrites();

    // --- folder setup ---
    // The access check of the folder-setup operations: true when the folder can be read. Called
    // off the main thread.
    using FolderCheck = std::function<bool(const std::string& path)>;
    void beginFolderManagement();
    QCoro::Task<> finishFolderManagement();
    // Absent check: the folder-access service's own.
    QCoro::Task<> checkRecommendedAccess(FolderCheck check = {});
    QCoro::Task<> resumePermissionSetupOnActivation(FolderCheck check = {});

    // --- installation-history import ---
    bool importPresented() const { return importPresented_; }
    void setImportPresented(bool presented);
    bool importInSettings() const { return importInSettings_; }
    void setImportInSettings(bool inSettings);
    const std::optional<InstallationPreview>& importPreview() const { return importPreview_; }
    const std::optional<std::string>& importError() const { return importError_; }
    const std::optional<std::string>& initialHistoryMessage() const {
        return initialHistoryMessage_;
    }
    bool isImportingInitialHistory() const { return isImportingInitialHistory_; }
    // The identities of the records the journal holds.
    std::set<std::string> importedIDs() const;
    // The identities of the preview's records that package events of the journal already show.
    std::set<std::string> recordedByPackageEvents() const;
    // The automatic import of a brand-new journal.
    QCoro::Task<> importInitialHistoryIfNeeded();
    // Opens the import sheet and reads the preview into it.
    QCoro::Task<> previewImport();
    // Imports the records not yet in the journal and shows them.
    QCoro::Task<> importHistory(std::vector<InstallationRecord> records);

    // --- capture run ---
    // One capture into the history, or nothing when other work could conflict. Never throws;
    // failures end in error().
    QCoro::Task<> scan(bool allowDuringFolderSetup = false);

    // --- recording ---
    RecordingMode recordingMode() const { return recordingMode_; }
    bool canRecord() const { return recordingMode_ == RecordingMode::recording; }
    bool canChangeRecording() const;
    std::string recordingStatus() const;
    // The symbol name of the menu-bar icon.
    std::string menuSymbol() const;
    // Why the activity file is not being kept; stays until the application quits.
    const std::optional<std::string>& activityError() const { return activityError_; }
    // What the main window tells once, apart from error() (which a capture clears): damaged
    // files set aside or not opened (the settings, the activity history). Each text is a
    // paragraph of its own; the window clears it when it has been read.
    const std::optional<std::string>& notice() const { return notice_; }
    void addNotice(const std::string& text);
    void clearNotice();
    // Pauses or resumes everything that records; ignored while the mode cannot change.
    void setRecordingMode(RecordingMode mode);

    // --- named snapshots ---
    bool saveSnapshotPresented() const { return saveSnapshotPresented_; }
    void setSaveSnapshotPresented(bool presented);
    bool isPreparingSnapshot() const { return isPreparingSnapshot_; }
    const std::optional<Snapshot>& snapshotDraft() const { return snapshotDraft_; }
    const std::optional<std::string>& snapshotError() const { return snapshotError_; }
    // Opens the save-snapshot sheet and captures its draft.
    QCoro::Task<> beginSavedSnapshot();
    // Captures a fresh draft while the sheet is open.
    QCoro::Task<> prepareSnapshotDraft();
    // Saves the draft under the trimmed name; true when saved.
    QCoro::Task<bool> saveNamedSnapshot(std::string name);
    void cancelSavedSnapshot();

    // --- navigation ---
    WorkspaceDestination workspace() const { return workspace_; }
    const std::set<WorkspaceDestination>& systemFilters() const { return systemFilters_; }
    const std::optional<SidebarDestination>& navigation() const { return navigation_; }
    void setNavigation(std::optional<SidebarDestination> navigation);
    const std::set<EventCategory>& categoryFilters() const { return categoryFilters_; }
    const std::optional<Uuid>& activeBaselineID() const { return activeBaselineID_; }
    const std::optional<Event>& selected() const { return selected_; }
    void setSelected(std::optional<Event> event);
    const Uuid& historyScrollRequest() const { return historyScrollRequest_; }

    void navigate(WorkspaceDestination destination, bool clearSearch);
    void toggleSystemFilter(WorkspaceDestination destination);
    bool includesWorkspaceEvent(const Event& event) const;
    void openSnapshot(const Uuid& id);
    void openEvent(const Event& event);

signals:
    void journalChanged();
    void systemActivityChanged();
    void historyRevisionChanged();
    // historySearchTexts() holds the texts of the present revision.
    void historySearchTextsChanged();
    void presentationChanged();
    void sidebarCountsChanged();
    void isComparingChanged();
    void observationNowChanged();
    void rangeChanged();
    void customWindowDaysChanged();
    void listingTextSizeChanged();
    void searchChanged();
    void snapshotViewModeChanged();
    void exportReportChanged();
    void captureScheduleChanged();
    void workspaceChanged();
    void systemFiltersChanged();
    void navigationChanged();
    void categoryFiltersChanged();
    void activeBaselineIDChanged();
    void selectedChanged();
    void historyScrollRequestChanged();
    // Some state of the memory history changed.
    void memoryStateChanged();
    void loadedChanged();
    void errorChanged();
    void isScanningChanged();
    void isSavingChanged();
    void isCheckingRecommendedAccessChanged();
    void folderManagerPresentedChanged();
    void isManagingFoldersChanged();
    void isReadingImportChanged();
    void recordingModeChanged();
    void activityErrorChanged();
    void noticeChanged();
    void saveSnapshotPresentedChanged();
    void isPreparingSnapshotChanged();
    void snapshotDraftChanged();
    void snapshotErrorChanged();
    void importPresentedChanged();
    void importInSettingsChanged();
    void importPreviewChanged();
    void importErrorChanged();
    void initialHistoryMessageChanged();
    void isImportingInitialHistoryChanged();

private:
    // Lets the tests set the flags that only the model's own operations set.
    friend class AppModelProbe;

    // The comparison started last; a refresh cancels it so that its result is dropped.
    struct PendingComparison {
        bool cancelled = false;
    };

    // A finished comparison, newest first, with the entries the presentation reads.
    struct ComparedEvents {
        std::shared_ptr<const std::vector<Event>> events;
        std::vector<StoredEvent> entries;
    };

    // Stores the value and emits `changed` when it differs from the one held; true then.
    template <class T, class Value>
    bool assign(T& field, Value&& value, void (AppModel::*changed)()) {
        if (field == value) {
            return false;
        }
        field = std::forward<Value>(value);
        emit(this->*changed)();
        return true;
    }

    void readSettings();
    void buildServices(ModelServices& services, AppModelArguments& arguments);
    void applyArchive();
    // Builds and sorts the events of the newest archive off the main thread, then merges them.
    QCoro::Task<> buildMemoryEvents();
    void rebuildHistory(bool journalAssigned);
    // The parts of the history merged newest first.
    static std::vector<StoredEvent> mergedHistory(const std::vector<StoredEvent>& journalRun,
                                                  const std::vector<StoredEvent>& activityRun,
                                                  const std::vector<StoredEvent>& memoryRun);
    // How many of `events` the history shows (isHistoryEvent).
    static std::size_t historyEventsIn(const std::vector<Event>& events);
    // Holds `merged` as the merged history, showing `eventCount` events, with what was presented
    // of it off the main thread when there is that, and refreshes the presentation.
    void assignHistory(std::vector<StoredEvent> merged, bool journalAssigned,
                       std::size_t eventCount, std::optional<PreparedTimeline> prepared);
    void refreshPresentation();
    // Holds presentation refreshes back while alive; the outermost one refreshes once at its end
    // if any was asked for: a navigation changes several settings, each of which would refresh.
    class PresentationBatch {
    public:
        explicit PresentationBatch(AppModel& model) : model_(model) { ++model_.batchDepth_; }
        ~PresentationBatch();
        PresentationBatch(const PresentationBatch&) = delete;
        PresentationBatch& operator=(const PresentationBatch&) = delete;

    private:
        AppModel& model_;
    };
    // What a refresh presents the merged history with when it shows it as the timeline; none when
    // it shows compared states.
    std::optional<TimelineInputs> timelineInputs() const;
    void presentTimeline(const TimelineInputs& inputs);
    void applyPresentation(const std::vector<StoredEvent>& events, bool timelineOnly, Date cutoff,
                           Date through);
    // The entries that match the search: `entries` itself without one, else `matching`, filled.
    const std::vector<StoredEvent>& searched(const std::vector<StoredEvent>& entries,
                                             std::vector<StoredEvent>& matching) const;
    // The folded texts of `entries` when they are ready for them.
    const EventSearchTexts* searchTextsFor(const std::vector<StoredEvent>& entries) const;
    // Folds the search texts of the merged history off the main thread, for the next keystroke.
    QCoro::Task<> foldSearchTexts();
    void countMemoryRecords(std::map<WorkspaceDestination, std::int64_t>& counts) const;
    WorkspaceFilter workspaceFilter() const;
    void startComparison(const Baseline& saved, const Snapshot& latest);
    QCoro::Task<> compare(Snapshot saved, Snapshot latest, Uuid id, std::uint64_t revision,
                          std::shared_ptr<PendingComparison> pending);

    void setWorkspace(WorkspaceDestination destination);
    void setSystemFilters(std::set<WorkspaceDestination> filters);
    void setCategoryFilters(std::set<EventCategory> filters);
    void setActiveBaselineID(std::optional<Uuid> id);
    void setIsComparing(bool comparing);
    void setExportReport(std::shared_ptr<const HistoryExport> report);
    // Keeps alive the storage the merged history and the comparisons point into, for work that
    // reads their events off the main thread.
    std::vector<std::shared_ptr<const void>> historyStorage() const;

    // The capture function with folder access, extra sources and the system version; throws the
    // capture's error. Writes no log line and leaves the journal alone.
    // `serial` names the capture: one abandoned (a newer serial runs) changes nothing of the model
    // when it comes back.
    QCoro::Task<Snapshot> captureObservation(std::uint64_t serial);
    // The capture within captureLimit_; nothing when it was abandoned.
    QCoro::Task<std::shared_ptr<Snapshot>> captureWithinLimit(std::uint64_t serial);
    // Saves the journal with the change through the store's executor and publishes it once on
    // disk; true then. A failure reports "History couldn’t be saved. " in error(); a change that
    // returns false saves nothing.
    QCoro::Task<bool> commit(std::function<bool(Journal&)> change);
    // On the store's executor: copies the journal held now, applies the change and saves the
    // result, so the main thread never copies a whole journal. A change that returns false
    // leaves everything alone (no journal, no failure).
    // The journal's part of the merged history: its events with the installation events, sorted
    // newest first, made off the main thread for a journal that is saved or loaded there.
    struct JournalHistory {
        std::shared_ptr<const std::vector<Event>> installations;
        std::shared_ptr<const std::vector<StoredEvent>> run;
        // How many of them the history shows (isHistoryEvent).
        std::size_t historyEvents = 0;
    };
    // Entries into `journal` and the installation events it returns; `previousRun` must be valid.
    static JournalHistory journalHistory(const Journal& journal,
                                         const std::vector<StoredEvent>& previousRun);
    // The parts of the merged history held when work began that merges them off the main thread,
    // one of them replaced by the work's new part, with what presenting them needs.
    struct HistoryParts {
        std::shared_ptr<const std::vector<StoredEvent>> journalRun;
        std::shared_ptr<const std::vector<StoredEvent>> activityRun;
        std::shared_ptr<const std::vector<StoredEvent>> memoryRun;
        std::shared_ptr<const std::vector<Event>> memoryEvents;
        std::shared_ptr<const MemoryCountKeys> memoryKeys;
        // How many events of each part the history shows.
        std::size_t journalShown = 0;
        std::size_t activityShown = 0;
        std::size_t memoryShown = 0;
        // The timeline presentation's inputs, when the history is presented as one.
        std::optional<TimelineInputs> inputs;
        // What the parts point into.
        std::vector<std::shared_ptr<const void>> storage;
    };
    HistoryParts historyParts() const;
    // The merged history made off the main thread from `parts`, and its timeline presentation
    // when one was asked for.
    struct MergedHistory {
        std::shared_ptr<const std::vector<StoredEvent>> journalRun;
        std::shared_ptr<const std::vector<StoredEvent>> activityRun;
        std::shared_ptr<const std::vector<StoredEvent>> memoryRun;
        std::vector<StoredEvent> history;
        std::size_t historyEventCount = 0;
        std::optional<PreparedTimeline> timeline;
    };
    static MergedHistory merged(const HistoryParts& parts);
    // Whether `merged` was made from the parts held now: only then may it be assigned.
    bool holdsPartsOf(const MergedHistory& merged) const;
    // The memory part of the merged history: the archive's events and their entries, sorted.
    struct MemoryEvents {
        std::shared_ptr<const std::vector<Event>> events;
        std::shared_ptr<const MemoryCountKeys> keys;
        std::shared_ptr<const std::vector<StoredEvent>> run;
        // How many of the events the history shows (isHistoryEvent).
        std::size_t historyEvents = 0;
        std::optional<MergedHistory> merged;
    };
    struct SavedJournal {
        std::shared_ptr<const Journal> journal;
        JournalHistory history;
        std::optional<std::string> failure;
        // The history merged with the saved journal's part, made with the save.
        std::optional<MergedHistory> merged;
    };
    // On the store's executor: the journal's part of the history, merged with the other parts.
    static SavedJournal savedJournal(std::shared_ptr<const Journal> journal,
                                     const std::vector<StoredEvent>& previousRun,
                                     HistoryParts parts);
    QFuture<SavedJournal> saveChangedJournal(std::function<bool(Journal&)> change);
    // Holds a journal that is known to differ from the one held so far, without comparing them,
    // with its part of the history.
    void publishJournal(std::shared_ptr<const Journal> journal, JournalHistory history,
                        std::optional<MergedHistory> merged);
    void assignJournal(std::shared_ptr<const Journal> journal, JournalHistory history, bool changed,
                       std::optional<MergedHistory> merged = std::nullopt);
    bool needsRecordingBaseline() const;
    void setIsCheckingRecommendedAccess(bool checking);
    // The recommended-access check over these folders.
    QCoro::Task<> checkRecommendedFolders(std::vector<RecommendedFolder> folders,
                                          FolderCheck check);
    void setIsScanning(bool scanning);
    void setIsSaving(bool saving);
    void setActivityError(std::string text);
    // Opens the activity recorder and starts the monitors; a second call while the recorder is
    // open or opening starts nothing. The file is read off the main thread.
    void startActivityMonitors();
    // The same, awaitable: returns once the recorder is open (or refused, or dropped).
    QCoro::Task<> openActivityRecorder();
    // The battery's reading for the recorder, off the main thread; nothing while the battery
    // history is off.
    void readBatteryFor(std::function<void(std::optional<BatteryObservation>)> done);
    // Keeps the opened recorder and starts the monitors into it.
    void startRecording(std::shared_ptr<PowerActivityMonitor> recorder);
    void stopActivityMonitors();
    // The part of start-up after the history is loaded.
    QCoro::Task<> finishStart();
    void restoreRecordingMode();
    // While paused: the recorded activity for display, read off the main thread; failures ignored.
    QCoro::Task<> showRecordedActivity();
    void failStart(const std::string& reason);
    // The scheduler's check: start-up until it has completed once, then the refresh.
    QCoro::Task<> scheduledCheck();
    bool folderSetupNeeded() const;
    void setIsImportingInitialHistory(bool importing);
    void setImportPreview(std::optional<InstallationPreview> preview);
    void setImportError(std::optional<std::string> text);
    void setInitialHistoryMessage(std::optional<std::string> text);
    // Both flags of the initial import, cleared together.
    void endInitialImport(std::optional<std::string> message);
    void setIsPreparingSnapshot(bool preparing);
    void setSnapshotDraft(std::optional<Snapshot> draft);
    void setSnapshotError(std::optional<std::string> text);

    Preferences& preferences_;
    CaptureScheduler* const scheduler_;
    Clock& clock_;
    ComparisonRunner comparisons_;
    bool sandboxed_ = false;

    std::unique_ptr<ActivityMonitor> connectionMonitor_;
    std::unique_ptr<AdditionalHistoryOptions> additionalHistory_;
    std::unique_ptr<ActivityMonitor> environmentMonitor_;
    std::unique_ptr<ActivityMonitor> batteryMonitor_;
    std::unique_ptr<FolderAccess> ownedFolderAccess_;
    FolderAccess* folderAccess_ = nullptr;
    std::shared_ptr<JournalStore> store_;
    std::unique_ptr<MemoryHistory> memory_;
    std::string activityURL_;
    SystemEvents* systemEvents_ = nullptr;
    // Announces nothing; used when the application gives no system events.
    std::unique_ptr<SystemEvents> quietEvents_;
    std::unique_ptr<SleepWakeCenter> sleepWakeCenter_;
    std::function<std::optional<BatteryObservation>()> readBattery_;
    FileSystem* activityFiles_ = nullptr;
    // Present only while live activity is recorded.
    std::shared_ptr<PowerActivityMonitor> powerMonitor_;
    // The generation of the opening whose file is being read; a stop raises the generation, so
    // that reading is dropped and a start opens anew.
    std::optional<std::uint64_t> openingActivity_;
    std::uint64_t activityGeneration_ = 0;
    // The journal store's operations run here, one at a time, off the main thread.
    std::unique_ptr<SerialExecutor> storeWork_;
    std::unique_ptr<CaptureProgress> scanProgress_;
    // How long a capture may run before it is abandoned: each stage has a budget, this bounds a
    // stage that never returns (a folder on a mount that never answers).
    std::chrono::milliseconds captureLimit_{std::chrono::minutes(10)};
    std::uint64_t captureSerial_ = 0;
    // What the next capture's coverage says of an abandoned one, kept in English as the journal
    // keeps it, and what the window says of it.
    std::optional<std::string> abandonedCapture_;
    std::optional<std::string> abandonedCaptureShown_;
    CaptureFunction observe_;
    RecentHistoryReader recentHistory_;
    InstallationPreviewReader previewReader_;

    // Shared and never changed in place: saving hands the store this value, not a copy.
    std::shared_ptr<const Journal> journal_ = std::make_shared<const Journal>();
    std::vector<SystemActivity> systemActivity_;
    // Shared with work that reads them off the main thread (see historyStorage()).
    std::shared_ptr<const std::vector<Event>> memoryEvents_ =
        std::make_shared<const std::vector<Event>>();
    // What the sidebar's memory counts read of memoryEvents_, made with them.
    std::shared_ptr<const MemoryCountKeys> memoryKeys_ = std::make_shared<const MemoryCountKeys>();
    // The parts of the merged history that change seldom, each sorted newest first once: the
    // journal's events with the installation events, and the memory events. An activity change
    // only merges them again with the activity events.
    std::shared_ptr<const std::vector<Event>> installationEvents_ =
        std::make_shared<const std::vector<Event>>();
    std::shared_ptr<const std::vector<StoredEvent>> journalRun_ =
        std::make_shared<const std::vector<StoredEvent>>();
    std::shared_ptr<const std::vector<StoredEvent>> memoryRun_ =
        std::make_shared<const std::vector<StoredEvent>>();
    // One build of memory events runs at a time; an archive that comes meanwhile is built next.
    bool memoryBuilding_ = false;
    bool memoryArchivePending_ = false;
    std::shared_ptr<const std::vector<Event>> activityEvents_ =
        std::make_shared<const std::vector<Event>>();
    // Shared with the memory events' work, which merges the history with it.
    std::shared_ptr<const std::vector<StoredEvent>> activityRun_ =
        std::make_shared<const std::vector<StoredEvent>>();
    // Points into journal_, installationEvents_, activityEvents_ and memoryEvents_.
    std::vector<StoredEvent> fullHistory_;
    std::int64_t historyRevision_ = 0;
    // historyEventCount() of this revision: the sum of its parts' counts, each made with the part,
    // so that no turn reads every event of the history to count them.
    std::size_t historyEventCount_ = 0;
    std::size_t journalHistoryEvents_ = 0;
    std::size_t activityHistoryEvents_ = 0;
    std::size_t memoryHistoryEvents_ = 0;
    // The presentation of fullHistory_ made with it off the main thread, for the refresh that
    // follows its assignment; it names events of this revision only.
    std::optional<PreparedTimeline> preparedTimeline_;
    std::int64_t preparedRevision_ = -1;
    // The folded search texts of fullHistory_ as it was at searchTextsRevision_.
    std::shared_ptr<const EventSearchTexts> searchTexts_;
    ShownSearchTexts shownSearchTexts_;
    std::int64_t searchTextsRevision_ = -1;
    TimelinePresenter presenter_;
    // The sidebar selection the presentation was made under.
    std::optional<WorkspaceFilter> presentedFilter_;
    std::map<WorkspaceDestination, std::int64_t> sidebarCounts_;
    bool isComparing_ = false;
    std::map<Uuid, ComparedEvents> baselineEvents_;
    std::shared_ptr<PendingComparison> comparisonTask_;
    std::uint64_t presentationRevision_ = 0;
    int batchDepth_ = 0;
    bool refreshHeldBack_ = false;
    Date observationNow_;

    std::string range_ = "week";
    std::int64_t customWindowDays_ = 3;
    std::int64_t listingTextSize_ = minimumListingTextSize;
    std::string search_;
    SnapshotViewMode snapshotViewMode_ = SnapshotViewMode::timeline;
    std::map<Uuid, SnapshotViewMode> snapshotModes_;
    std::shared_ptr<const HistoryExport> exportReport_;
    // Raised by every request and every clearing; a prepared report of another one is dropped.
    std::uint64_t exportGeneration_ = 0;
    bool isPreparingExport_ = false;
    CaptureSchedule captureSchedule_ = CaptureSchedule::halfHourly;
    RecordingMode recordingMode_ = RecordingMode::recording;
    // Raised at every change of the recording mode; a capture that started under another one is
    // dropped.
    std::uint64_t recordingGeneration_ = 0;
    std::optional<std::string> activityError_;
    std::optional<std::string> notice_;

    bool loaded_ = false;
    std::optional<std::string> error_;
    bool isScanning_ = false;
    bool isSaving_ = false;
    bool isCheckingRecommendedAccess_ = false;
    bool folderManagerPresented_ = false;
    bool isManagingFolders_ = false;
    bool isReadingImport_ = false;
    bool isStarting_ = false;
    std::optional<std::map<std::string, std::set<FolderPurpose>>> folderSelectionAtOpen_;
    bool importPresented_ = false;
    bool importInSettings_ = false;
    std::optional<InstallationPreview> importPreview_;
    std::optional<std::string> importError_;
    std::optional<std::string> initialHistoryMessage_;
    bool isImportingInitialHistory_ = false;

    bool saveSnapshotPresented_ = false;
    bool isPreparingSnapshot_ = false;
    std::optional<Snapshot> snapshotDraft_;
    std::optional<std::string> snapshotError_;

    WorkspaceDestination workspace_ = WorkspaceDestination::timeline;
    std::set<WorkspaceDestination> systemFilters_;
    std::optional<SidebarDestination> navigation_ = SidebarDestination::timeline();
    std::set<EventCategory> categoryFilters_;
    std::optional<Uuid> activeBaselineID_;
    std::optional<Event> selected_;
    Uuid historyScrollRequest_ = Uuid::random();
};

} // namespace kestrune
