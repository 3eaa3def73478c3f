#pragma once

#include "app/model/AppModel.h"
#include "app/model/ModelServices.h"

#include <QCoreApplication>
#include <QCoroFuture>
#include <QFuture>
#include <QPromise>

#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kestrune {

// A monitor that records its calls and hands records to its closure when a test says so.
class FakeActivityMonitor final : public ActivityMonitor {
public:
    void start(RecordClosure record) override {
        ++starts;
        lastGiven = record;
        if (!record_) {
            record_ = std::move(record);
        }
    }
    void stop() override {
        ++stops;
        record_ = nullptr;
    }
    std::map<std::string, bool> switches() const override { return switches_; }
    void setSwitch(const std::string& key, bool enabled) override { switches_[key] = enabled; }

    // Delivers a record as the monitor's history would; nothing while stopped.
    void deliver(const SystemActivity& record) {
        if (record_) {
            record_(record);
        }
    }

    Preferences* preferences = nullptr;
    // The closure of the latest start(), kept after stop(): a late record a test sends through it.
    RecordClosure lastGiven;
    int starts = 0;
    int stops = 0;

private:
    RecordClosure record_;
    std::map<std::string, bool> switches_;
};

// A memory history whose archive a test replaces.
class FakeMemoryHistory final : public MemoryHistory {
public:
    FakeMemoryHistory(std::string url, bool observeLive)
        : url(std::move(url)), observeLive(observeLive) {}

    const std::vector<MemoryRecord>& records() const override { return *records_; }
    std::shared_ptr<const std::vector<MemoryRecord>> sharedRecords() const override {
        return records_;
    }
    QCoro::Task<> load() override {
        ++loads;
        if (loadFailure) {
            throw Error(*loadFailure);
        }
        co_return;
    }
    std::optional<std::string> loadIssue() const override { return loadNotice; }
    void start() override { ++starts; }
    void stopCollectors() override { ++collectorStops; }
    void stop() override { ++stops; }
    void setCollectionAllowed(std::function<bool()> allowed) override {
        collectionAllowed = std::move(allowed);
    }
    // Waits for the write a test left pending with holdWrite(), until it ends it with endWrite().
    QCoro::Task<> finishWrites() override {
        ++writerReads;
        if (pendingWrite_) {
            QFuture<void> writing = pendingWrite_->future();
            co_await writing;
        }
    }
    void holdWrite() {
        pendingWrite_ = std::make_shared<QPromise<void>>();
        pendingWrite_->start();
    }
    void endWrite() {
        pendingWrite_->finish();
        pendingWrite_.reset();
    }
    const std::optional<std::string>& failure() const override { return failure_; }
    const MemorySettings& settings() const override { return settings_; }
    void setSettings(const MemorySettings& settings) override { settings_ = settings; }
    std::optional<std::string> launchesUnavailable() const override { return launchesMissing; }
    std::optional<std::string> clipboardUnavailable() const override { return clipboardMissing; }
    std::optional<std::string> clipboardWithoutApplications() const override {
        return clipboardUnnamed;
    }
    std::optional<DesktopSession> session() const override { return knownSession; }
    const std::optional<std::string>& clipboardNote() const override { return note_; }
    QCoro::Task<> chooseFolder() override {
        ++folderChoices;
        co_return;
    }
    void removeFolder(const std::string& path) override { removedFolders.push_back(path); }
    void copyAgain(const MemoryRecord& record) override { copied.push_back(record.id); }
    void togglePin(const std::string& id) override { pinToggles.push_back(id); }
    void remove(const std::string& id) override { removed.push_back(id); }
    void clearClipboard() override { ++clears; }
    bool isOff() const override { return off_; }
    // Sets or clears the failure and announces it; `off`: the text only says why the history is
    // off.
    void setFailure(std::optional<std::string> text, bool off = false) {
        failure_ = std::move(text);
        off_ = off;
        emit changed();
    }
    // Sets or clears the note under the clipboard list and announces it.
    void setClipboardNote(std::optional<std::string> note) {
        note_ = std::move(note);
        emit changed();
    }
    // Switches clipboard history on or off and announces it, as the settings do.
    void switchClipboard(bool on) {
        settings_.clipboardEnabled = on;
        emit changed();
    }
    // Replaces the archive and announces it, as a service does after collecting or pruning.
    void replace(std::vector<MemoryRecord> records) {
        records_ = std::make_shared<const std::vector<MemoryRecord>>(std::move(records));
        emit recordsChanged();
        emit changed();
    }

    const std::string url;
    const bool observeLive;
    std::function<bool()> collectionAllowed;
    // Set: load() throws an error with this text.
    std::optional<std::string> loadFailure;
    // What loadIssue() says: what a load that succeeded could not use.
    std::optional<std::string> loadNotice;
    int writerReads = 0;
    int loads = 0;
    int starts = 0;
    int collectorStops = 0;
    int stops = 0;
    std::vector<std::string> copied;
    std::vector<std::string> pinToggles;
    std::vector<std::string> removed;
    int clears = 0;
    int folderChoices = 0;
    std::vector<std::string> removedFolders;
    std::optional<std::string> launchesMissing;
    std::optional<std::string> clipboardMissing;
    std::optional<std::string> clipboardUnnamed;
    std::optional<DesktopSession> knownSession;

private:
    std::shared_ptr<const std::vector<MemoryRecord>> records_ =
        std::make_shared<const std::vector<MemoryRecord>>();
    std::optional<std::string> failure_;
    std::optional<std::string> note_;
    MemorySettings settings_;
    bool off_ = false;
    std::shared_ptr<QPromise<void>> pendingWrite_;
};

class FakeStorageScanner final : public StorageScanner {
public:
    FakeStorageScanner(std::string url, std::int64_t entriesPerSlice)
        : url(std::move(url)), entriesPerSlice(entriesPerSlice) {}
    const std::string url;
    const std::int64_t entriesPerSlice;
};

// A factory that keeps what it built and the arguments it was given.
class FakeModelServices final : public ModelServices {
public:
    std::unique_ptr<ActivityMonitor> connectionMonitor(Preferences& preferences) override {
        calls.push_back("connectionMonitor");
        if (makeConnection) {
            return makeConnection(preferences);
        }
        return monitor(preferences, connection);
    }
    std::unique_ptr<ActivityMonitor> environmentMonitor(Preferences& preferences) override {
        calls.push_back("environmentMonitor");
        return monitor(preferences, environment);
    }
    std::unique_ptr<ActivityMonitor> batteryMonitor(Preferences& preferences) override {
        calls.push_back("batteryMonitor");
        return monitor(preferences, battery);
    }
    std::unique_ptr<MemoryHistory> memoryHistory(std::string url, Preferences&,
                                                 bool observeLive) override {
        calls.push_back("memoryHistory");
        auto created = std::make_unique<FakeMemoryHistory>(std::move(url), observeLive);
        memory = created.get();
        return created;
    }
    std::shared_ptr<StorageScanner> storageScanner(std::string url,
                                                   std::int64_t entriesPerSlice) override {
        calls.push_back("storageScanner");
        auto created = std::make_shared<FakeStorageScanner>(std::move(url), entriesPerSlice);
        scanner = created;
        return created;
    }
    CaptureFunction defaultCapture(std::shared_ptr<StorageScanner> given,
                                   CaptureProgressReport progress) override {
        calls.push_back("defaultCapture");
        captureScanner = std::dynamic_pointer_cast<FakeStorageScanner>(given);
        captureProgress = std::move(progress);
        return [](ObservationOptions) -> QCoro::Task<Snapshot> { co_return Snapshot{}; };
    }
    RecentHistoryReader recentHistory() override {
        calls.push_back("recentHistory");
        return []() -> QCoro::Task<InstallationPreview> { co_return {}; };
    }

    // The preview reader hands out what `preview` gives; absent, an empty preview.
    InstallationPreviewReader installationPreview() override {
        return [this]() -> QCoro::Task<InstallationPreview> {
            ++previewReads;
            if (preview) {
                QCoro::Task<InstallationPreview> reading = preview();
                InstallationPreview read = co_await reading;
                co_return read;
            }
            co_return InstallationPreview{};
        };
    }

    InstallationPreviewReader preview;
    // Set: makes the connection monitor instead of a fake one (`connection` stays null).
    std::function<std::unique_ptr<ActivityMonitor>(Preferences&)> makeConnection;
    int previewReads = 0;
    std::vector<std::string> calls;
    FakeActivityMonitor* connection = nullptr;
    FakeActivityMonitor* environment = nullptr;
    FakeActivityMonitor* battery = nullptr;
    FakeMemoryHistory* memory = nullptr;
    std::shared_ptr<FakeStorageScanner> scanner;
    std::shared_ptr<FakeStorageScanner> captureScanner;
    CaptureProgressReport captureProgress;

private:
    static std::unique_ptr<ActivityMonitor> monitor(Preferences& preferences,
                                                    FakeActivityMonitor*& kept) {
        auto created = std::make_unique<FakeActivityMonitor>();
        created->preferences = &preferences;
        kept = created.get();
        return created;
    }
};

// Comparisons that wait until the test finishes them, in any order. Every comparison left open is
// finished when this object goes, so no waiting coroutine is left behind.
class ControllableComparisons {
public:
    ~ControllableComparisons() {
        while (!pending_.empty()) {
            finish(0);
        }
        deliver();
    }

    ComparisonRunner runner() {
        return [this](std::function<std::vector<Event>()> work) {
            auto promise = std::make_shared<QPromise<std::vector<Event>>>();
            promise->start();
            QFuture<std::vector<Event>> future = promise->future();
            pending_.push_back({std::move(work), std::move(promise)});
            ++started_;
            return future;
        };
    }

    std::size_t pending() const { return pending_.size(); }
    int started() const { return started_; }

    // Runs the comparison started `index`-th among those still open, and lets the model see the
    // result.
    void finish(std::size_t index = 0) {
        Pending item = std::move(pending_.at(index));
        pending_.erase(pending_.begin() + static_cast<std::ptrdiff_t>(index));
        item.promise->addResult(item.work());
        item.promise->finish();
        deliver();
    }

    // Hands finished futures to the coroutines waiting for them.
    static void deliver() {
        for (int round = 0; round < 5; ++round) {
            QCoreApplication::processEvents();
        }
    }

private:
    struct Pending {
        std::function<std::vector<Event>()> work;
        std::shared_ptr<QPromise<std::vector<Event>>> promise;
    };
    std::deque<Pending> pending_;
    int started_ = 0;
};

} // namespace kestrune
