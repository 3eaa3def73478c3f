#pragma once

#include "app/platform/SerialExecutor.h"
#include "core/platform/Clock.h"
#include "core/platform/Files.h"

#include <QFuture>
#include <QObject>
#include <QPromise>

#include <qcorotask.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kestrune {

class AppModel;
struct Journal;
struct StorageHistory;

// Keeps the storage history ("storage-history.json") in step with the journal, bound to the main
// thread. Each journal handed over is taken on a thread of the service's own, one at a time (the
// newest of those that came meanwhile next): the first loads the file, and fills a missing or
// unreadable one from the journal's snapshots and storage events; each adds the snapshots the
// history lacks, thins it and writes it whole. The main thread only publishes the result.
//
// A file that cannot be read, or that a later version wrote, is never written over: the history
// then stays off, said once in notice(). A file set aside is said there too, naming where it went.
class StorageHistoryService : public QObject {
    Q_OBJECT

public:
    StorageHistoryService(std::string path, Clock& clock, FileSystem& fs = FileSystem::real(),
                          QObject* parent = nullptr);
    ~StorageHistoryService() override;

    const std::string& path() const { return path_; }
    // The history as last brought up to date; empty until then. Shared, never changed.
    const std::shared_ptr<const StorageHistory>& history() const { return history_; }
    // The share done of a fill from the journal, 0 to 1, while one runs.
    std::optional<double> fillProgress() const { return fillProgress_; }
    // What the window should tell once: a file set aside, or one that cannot be read.
    const std::optional<std::string>& notice() const { return notice_; }

    // Brings the history up to date with this journal, off the main thread.
    void update(std::shared_ptr<const Journal> journal);
    // Completes once every update asked for so far has ended.
    QFuture<void> finishWrites();

signals:
    void historyChanged();
    void fillProgressChanged();
    void noticeChanged();

private:
    struct Worker;
    struct Result;

    QCoro::Task<> drain();
    void setFillProgress(std::optional<double> progress);

    std::string path_;
    Clock& clock_;
    std::shared_ptr<Worker> worker_;
    std::shared_ptr<const StorageHistory> history_;
    std::optional<double> fillProgress_;
    std::optional<std::string> notice_;
    std::shared_ptr<const Journal> pending_;
    bool draining_ = false;
    // finishWrites() callers waiting for the updates to end.
    std::vector<QPromise<void>> drainWaiters_;
    // Last, so that it is destroyed first: it waits for the work that posts to this object.
    std::unique_ptr<SerialExecutor> work_;
};

// The model's storage history: the service the model makes as its child when it is built.
StorageHistoryService& storageHistoryOf(const AppModel& model);

// Completes once the model's journal saves asked for so far, and the storage history's updates
// that follow them, have ended: the history's files the quit waits for.
QCoro::Task<> finishHistoryWrites(AppModel& model);

} // namespace kestrune
