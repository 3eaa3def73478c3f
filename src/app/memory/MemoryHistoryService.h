#pragma once

#include "app/model/MemoryHistory.h"
#include "app/platform/SerialExecutor.h"
#include "core/memory/MemoryArchive.h"
#include "core/memory/RefusedCopies.h"
#include "core/platform/Translate.h"

#include <QTimer>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace kestrune {

class ApplicationLaunches;
class Clipboard;
class Clock;
class FilePanels;
class FileSystem;
class MemoryHistoryStore;
class Preferences;
class RecentFiles;
class SystemEvents;
struct ClipboardOffer;
struct LaunchedApplication;

// The one owner of the memory history while the program runs: the published archive, the
// settings and the collectors (application launches, the clipboard, recent files and downloads).
// Every change of the archive goes through update(), which merges under the retention rules,
// publishes, and queues a save on the store's own thread; saves run one after another, each writing
// the archive as it stood when it was queued, or a newer one queued before it started. Saves
// start at most once a second; finishWrites() and the end start a held-back one at once. Main
// thread only.
//
// A failed save stops collecting and shows its failure; the next start() or resume tries the save
// again, and a save that succeeds clears the failure and collects again. Deleting, unpinning and
// clearing still save while failed, so what the user removed does not come back.
class MemoryHistoryService final : public MemoryHistory {
    Q_OBJECT

public:
    // Settings keys.
    static constexpr const char* filesKey = "memoryFiles";
    static constexpr const char* appsKey = "memoryApps";
    static constexpr const char* clipboardKey = "memoryClipboard";
    static constexpr const char* unidentifiedKey = "memoryClipboardUnidentified";
    static constexpr const char* clipboardDaysKey = "memoryClipboardDays";
    static constexpr const char* excludedAppsKey = "memoryExcludedApps";
    static constexpr const char* foldersKey = "memoryFolders";
    static constexpr const char* allIndexedFilesKey = "memoryAllIndexedFiles";
    // Included folder path → bookmark.
    static constexpr const char* folderBookmarksKey = "memoryFolderBookmarks";

    // The texts below are English, each shown translated.
    static constexpr const char* saveFailure =
        translatable("New activity history could not be saved. Collection stopped to protect the "
                     "existing file.");
    // The clipboard's items go when 200 pinned ones fill it.
    static constexpr const char* pinnedFullNote =
        translatable("200 pinned items fill the clipboard history: new copies are not kept. Unpin "
                     "items to record new ones.");
    static constexpr int retentionIntervalMilliseconds = 60'000;

    // The file history's status lines.
    static constexpr const char* notObserving = translatable("Not observing");
    static constexpr const char* filesPaused = translatable("Observation paused");
    static constexpr const char* filesOff = translatable("File history off");
    static constexpr const char* chooseAFolder =
        translatable("Choose a folder to record file metadata.");
    static constexpr const char* readingFiles = translatable("Reading the recent-files list…");
    static constexpr const char* filesUnavailable =
        translatable("The desktop’s recent-files list could not be read.");
    // Only while the history holds no file: a reading that finds nothing new leaves the stored
    // files listed.
    static constexpr const char* noFileMatches = translatable("No recent files recorded yet.");
    static constexpr const char* allFilesStatus = translatable("Recent files across this computer");
    static constexpr const char* folderFilesStatus =
        translatable("Recent files in included folders");
    static constexpr const char* matchesPerUpdate =
        // TRANSLATORS: follows "Recent files across this computer" or "Recent files in included
        // folders" on the same line.
        translatable(" · up to 2,000 matches per update");
    static constexpr const char* folderNotSaved = "Folder access could not be saved.";
    // The first start of the file history looks this far back.
    static constexpr double firstLookBackSeconds = 2'592'000;

    // The desktop facilities the service reads; any may be absent (not observed then).
    struct Facilities {
        SystemEvents* events = nullptr;
        Clipboard* clipboard = nullptr;
        ApplicationLaunches* launches = nullptr;
        // The program's own application ID: its launches are never recorded.
        std::string ownID;
        // The files the store writes through; the real ones when absent.
        FileSystem* files = nullptr;
        // Recent files and downloads.
        RecentFiles* recentFiles = nullptr;
        // Where the user chooses an included folder.
        std::shared_ptr<FilePanels> panels;
        // The included folders until the user changes them: the desktop's documents, desktop
        // and download folders; Documents, Desktop and Downloads in the home folder when empty.
        std::vector<std::string> defaultFolders;
    };

    // `url`: the archive file. Reads the settings; touches no file.
    MemoryHistoryService(std::string url, Preferences& preferences, bool observeLive,
                         Facilities facilities, const Clock& clock, QObject* parent = nullptr);
    ~MemoryHistoryService() override;

    const std::vector<MemoryRecord>& records() const override;
    std::shared_ptr<const std::vector<MemoryRecord>> sharedRecords() const override;
    QCoro::Task<> load() override;
    void start() override;
    void stopCollectors() override;
    void stop() override;
    void setCollectionAllowed(std::function<bool()> allowed) override;
    QCoro::Task<> finishWrites() override;
    const std::optional<std::string>& failure() const override { return failure_; }
    std::optional<std::string> loadIssue() const override { return loadIssue_; }
    const MemorySettings& settings() const override { return settings_; }
    void setSettings(const MemorySettings& settings) override;
    std::optional<std::string> launchesUnavailable() const override;
    std::optional<std::string> clipboardUnavailable() const override;
    std::optional<std::string> clipboardWithoutApplications() const override;
    std::optional<std::string> recentFilesUnavailable() const override;
    std::optional<std::string> downloadsUnavailable() const override;
    std::optional<DesktopSession> session() const override;
    void copyAgain(const MemoryRecord& record) override;
    void togglePin(const std::string& id) override;
    void remove(const std::string& id) override;
    void clearClipboard() override;
    std::string fileStatus() const override { return fileStatus_; }
    QCoro::Task<> chooseFolder() override;
    void removeFolder(const std::string& path) override;

    const MemoryArchive& archive() const { return *archive_; }
    // Recording allowed, loaded, running, not suspended and not failed.
    bool active() const;
    bool running() const { return running_; }
    const std::set<std::string, std::less<>>& suspensionReasons() const { return reasons_; }
    const std::optional<std::string>& clipboardNote() const override { return clipboardNote_; }
    // Whether the retention pass is scheduled (while the archive is loaded).
    bool retentionScheduled() const { return retention_.isActive(); }
    bool saving() const override {
        return saveDelay_.isActive() || savesFinished_ != savesStarted_;
    }

    // Merges records (dropped while recording is not allowed), prunes, publishes a changed
    // archive and, with `persist`, queues its save unless that archive is already queued.
    void update(std::vector<MemoryRecord> records, bool persist);
    // One retention pass: prunes and saves what aged out.
    void applyRetention();

    // The file collector: starts reading the recent files for the current settings; converts
    // their current matches off the main thread when they change.
    void startFiles();
    void metadataChanged();
    // Whether a conversion of the recent files is under way.
    bool convertingFiles() const { return fileStop_ != nullptr; }

    // Suspension reasons: "sleep", "screen", "session".
    void suspend(const std::string& reason);
    void resume(const std::string& reason);

    // The settings as stored, with their defaults (`defaultFolders` as in Facilities).
    static MemorySettings readSettings(const Preferences& preferences,
                                       std::vector<std::string> defaultFolders = {});
    static std::string defaultExcludedApps();
    // Whether an application ID or name is on a comma-separated exclusion list, as
    // ApplicationUnit::entryNames compares them.
    static bool excludes(const std::string& list, const std::optional<std::string>& id);

private:
    enum class SaveOutcome { saved, skipped, failed };
    struct FileConversion;

    void reconfigure();
    void observe();
    void unobserve();
    // `userChange`: a change the user made (delete, unpin, clear); it saves even while failed.
    void merge(std::vector<MemoryRecord> records, bool persist, bool userChange);
    // `base` with the records merged in under the retention rules; `base` itself when that
    // changes nothing. Touches no member: the file collector calls it off the main thread.
    static std::shared_ptr<const MemoryArchive>
    merged(const std::shared_ptr<const MemoryArchive>& base, std::vector<MemoryRecord> records,
           Date now, std::int64_t clipboardDays);
    // Publishes a merged archive unless it is the one published, and with `persist` queues its
    // save unless that archive is queued already.
    void adopt(std::shared_ptr<const MemoryArchive> result, bool persist);
    void enqueueSave(std::shared_ptr<const MemoryArchive> archive, bool retry);
    // Hands the queued archive to the store's thread.
    void startSave();
    // Starts a save held back by the spacing at once.
    void flushSave();
    void saved(SaveOutcome outcome);
    void retryAfterFailure();
    void publish(std::shared_ptr<const MemoryArchive> archive);
    void changeArchive(const std::function<void(MemoryArchive&)>& change);
    void clipboardOffered(const ClipboardOffer& offer);
    void applicationEvent(const LaunchedApplication& application, bool launched);
    void setFailure(std::optional<std::string> failure);
    void writeSettings(const MemorySettings& settings);
    void filesConverted(FileConversion conversion);
    void setFileStatus(std::string status);
    void storeFolders(std::vector<std::string> folders);

    Preferences& preferences_;
    const bool observeLive_;
    Facilities facilities_;
    const Clock& clock_;
    std::shared_ptr<MemoryHistoryStore> store_;
    // Set on the store's thread when a save fails; saves queued after it are skipped.
    std::shared_ptr<std::atomic<bool>> blocked_;
    // The archive the queued save will write, taken when it starts; null while none waits.
    struct QueuedSave {
        std::mutex lock;
        std::shared_ptr<const MemoryArchive> archive;
        bool retry = false;
    };
    std::shared_ptr<QueuedSave> queued_ = std::make_shared<QueuedSave>();
    static constexpr double saveSpacingSeconds = 1;
    // A save waiting for a second to pass since the last one started.
    QTimer saveDelay_;
    Date lastSaveStarted_ = Date::distantPast();
    std::uint64_t savesStarted_ = 0;
    std::uint64_t savesFinished_ = 0;

    std::shared_ptr<const MemoryArchive> archive_;
    std::shared_ptr<const MemoryArchive> lastEnqueued_;
    std::optional<std::string> failure_;
    std::optional<std::string> loadIssue_;
    std::optional<std::string> clipboardNote_;
    MemorySettings settings_;
    // The contents of refused copies, in memory only: offered again by anyone, they stay out.
    RefusedCopies refusedCopies_{clock_};
    std::function<bool()> collectionAllowed_ = [] { return true; };
    bool loaded_ = false;
    bool running_ = false;
    // start() was asked for and no stop() since: a save that succeeds after a failure resumes.
    bool wanted_ = false;
    bool observing_ = false;
    bool collecting_ = false;
    std::set<std::string, std::less<>> reasons_;
    QTimer retention_;
    std::vector<QMetaObject::Connection> observers_;
    // The file collector.
    // In the user's language.
    std::string fileStatus_ = translate(notObserving);
    Date fileCutoff_;
    // Bumped by every stopCollectors(): a conversion begun before it is dropped.
    std::uint64_t generation_ = 0;
    // Whether the recent files are being read for the current start.
    bool filesQueried_ = false;
    // Set to end the conversion in progress.
    std::shared_ptr<std::atomic<bool>> fileStop_;
    // Declared last: destroyed first, it waits for the queued saves while the rest still exists.
    SerialExecutor executor_;
};

} // namespace kestrune
