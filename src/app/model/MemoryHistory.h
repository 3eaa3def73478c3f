#pragma once

#include "core/memory/MemoryChannels.h"
#include "core/memory/MemoryRecord.h"
#include "core/platform/DesktopSession.h"
#include "core/platform/Translate.h"

#include <QCoroTask>
#include <QObject>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kestrune {

// The user's memory-history settings, as the service holds them.
struct MemorySettings {
    bool filesEnabled = true;
    bool appsEnabled = true;
    bool clipboardEnabled = false;
    // Whether a copy is recorded when nothing names the application it came from.
    bool recordUnidentified = false;
    // Days an unpinned clipboard item stays; at least 1 when read.
    std::int64_t clipboardDays = 7;
    // Comma-separated application IDs that are never recorded.
    std::string excludedApps;
    // Folders searched by the file collector.
    std::vector<std::string> folders;
    bool allIndexedFiles = true;

    friend bool operator==(const MemorySettings&, const MemorySettings&) = default;
};

// What the model and the memory views need of the memory-history service: its archive, its
// collectors, its write chain, its settings and failure text, and the actions on clipboard items.
// Bound to the main thread; creating one touches no file.
class MemoryHistory : public QObject {
    Q_OBJECT

public:
    explicit MemoryHistory(QObject* parent = nullptr) : QObject(parent) {}
    ~MemoryHistory() override = default;

    // The archive's records, in archive order; empty until load().
    virtual const std::vector<MemoryRecord>& records() const = 0;
    // The same records as a shared value that is never changed, for work off the main thread.
    virtual std::shared_ptr<const std::vector<MemoryRecord>> sharedRecords() const = 0;
    // Reads the archive once; a second call does nothing. When it cannot be read the history
    // stays off, failure() says why, naming the file, and load() throws an Error with that text.
    virtual QCoro::Task<> load() = 0;
    // What the load could not read of a history it loaded (copied items' contents), for the user.
    virtual std::optional<std::string> loadIssue() const { return std::nullopt; }
    // Starts observing and the collectors when the service observes live activity, has loaded
    // and is not running yet; otherwise does nothing. After stop() it starts again.
    virtual void start() = 0;
    // Stops the collectors; the service still counts as running, so a resume restarts them.
    virtual void stopCollectors() = 0;
    // Stops the collectors and the observers: only start() brings them back (pause, quit).
    virtual void stop() = 0;
    // Asked before every new record; while false, new records are dropped.
    virtual void setCollectionAllowed(std::function<bool()> allowed) = 0;
    // Waits for every queued archive write, those queued while it waits included; never fails.
    virtual QCoro::Task<> finishWrites() = 0;
    // Whether an archive write waits for its turn or is under way.
    virtual bool saving() const { return false; }
    // The storage failure, or why the history is off.
    virtual const std::optional<std::string>& failure() const = 0;
    // Whether failure() only says why the history is off: that is no fault.
    virtual bool isOff() const { return false; }

    virtual const MemorySettings& settings() const = 0;
    // Stores the settings: the switches restart the collectors, the days prune and save at once;
    // the excluded applications are only stored (they are read at every check).
    virtual void setSettings(const MemorySettings& settings) = 0;
    // One line on the file history: what it reads, or why it reads nothing.
    virtual std::string fileStatus() const {
        return settings().filesEnabled ? translate("Not observing") : translate("File history off");
    }
    // Why a collector cannot run on this desktop; absent when it can.
    virtual std::optional<std::string> launchesUnavailable() const = 0;
    virtual std::optional<std::string> clipboardUnavailable() const = 0;
    // Why copies are recorded without the application that made them on this desktop.
    virtual std::optional<std::string> clipboardWithoutApplications() const {
        return std::nullopt;
    }
    // Why the file history reads no recent files, or no downloads, now; absent while it does or
    // is only switched off.
    virtual std::optional<std::string> recentFilesUnavailable() const { return std::nullopt; }
    virtual std::optional<std::string> downloadsUnavailable() const { return std::nullopt; }
    // The session the history records in, when its clipboard knows it.
    virtual std::optional<DesktopSession> session() const { return std::nullopt; }
    // Each channel (launches, recent files, downloads, clipboard) with whether it is recorded in
    // this session and, where not, why.
    std::vector<MemoryChannelAccount> channels() const {
        const MemorySettings& now = settings();
        return memoryChannels({.launchesOn = now.appsEnabled,
                               .filesOn = now.filesEnabled,
                               .clipboardOn = now.clipboardEnabled,
                               .launchesUnavailable = launchesUnavailable(),
                               .recentFilesUnavailable = recentFilesUnavailable(),
                               .downloadsUnavailable = downloadsUnavailable(),
                               .clipboardUnavailable = clipboardUnavailable(),
                               .clipboardWithoutApplications = clipboardWithoutApplications()});
    }
    // Shown under the clipboard list when pinned items leave no room for new ones.
    virtual const std::optional<std::string>& clipboardNote() const = 0;
    // Asks for a folder and includes it in the file history; removes an included folder. Both
    // store the list and restart the file history.
    virtual QCoro::Task<> chooseFolder() { co_return; }
    virtual void removeFolder(const std::string& path) { (void)path; }

    // Clipboard items: put one back on the clipboard, pin or unpin it, delete any record, clear
    // every clipboard record. Each saves.
    virtual void copyAgain(const MemoryRecord& record) = 0;
    virtual void togglePin(const std::string& id) = 0;
    virtual void remove(const std::string& id) = 0;
    virtual void clearClipboard() = 0;

signals:
    // The archive was replaced.
    void recordsChanged();
    // Any state of the service changed, the archive included.
    void changed();
};

} // namespace kestrune
