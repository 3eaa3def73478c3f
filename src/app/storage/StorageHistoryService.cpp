/*
 * Turns journals into a storage history with one coroutine on the main thread and tasks on the
 * service's own thread. update() stores the newest journal and starts drain() unless it is
 * running; drain() hands each pending journal to the executor, awaits the result and publishes it,
 * until none is pending. The tasks work on the Worker and return a Result, while the published
 * history, the notice and the flags belong to the main thread, so neither side locks.
 * finishWrites() waits for that loop, not for the executor's queue.
 */
#include "app/storage/StorageHistoryService.h"

#include "app/model/AppModel.h"
#include "app/platform/BackgroundRelease.h"
#include "app/platform/Log.h"
#include "core/journal/Journal.h"
#include "core/platform/Error.h"
#include "core/platform/LocalDay.h"
#include "core/platform/Paths.h"
#include "core/platform/Translate.h"
#include "core/storage/StorageHistoryFile.h"
#include "core/storage/StorageReadings.h"

#include <QCoroFuture>
#include <QMetaObject>
#include <QPointer>

#include <unicode/timezone.h>

namespace kestrune {

// Lives on the service's thread: only the work there touches it.
struct StorageHistoryService::Worker {
    explicit Worker(std::string path, FileSystem& fs) : file(std::move(path), fs) {}

    StorageHistoryFile file;
    StorageHistory history;
    // Set after the first attempt whether it succeeded or not, so the file is read once in the
    // service's life.
    bool loaded = false;
    // The file could not be read: nothing is written over it.
    bool unusable = false;
};

// A null history means there is nothing new to publish, and the readers keep the one they have.
struct StorageHistoryService::Result {
    std::shared_ptr<const StorageHistory> history;
    std::optional<std::string> notice;
};

// The history starts as an empty object, not null, so readers can use it before the first update.
// `path_` is declared before `worker_`, which is built from it.
StorageHistoryService::StorageHistoryService(std::string path, Clock& clock, FileSystem& fs,
                                             QObject* parent)
    : QObject(parent), path_(std::move(path)), clock_(clock),
      worker_(std::make_shared<Worker>(path_, fs)),
      history_(std::make_shared<const StorageHistory>()),
      work_(std::make_unique<SerialExecutor>()) {}

// A QPromise destroyed before finish() cancels its future, so callers still waiting on
// finishWrites() are released.
StorageHistoryService::~StorageHistoryService() = default;

void StorageHistoryService::update(std::shared_ptr<const Journal> journal) {
    // Replaces a journal that is still waiting: if A is being worked on when B and then C arrive,
    // B is dropped and C comes next.
    pending_ = std::move(journal);
    if (!draining_) {
        // The coroutine runs at once up to its first wait, so `draining_` is already true when
        // this returns. It goes on after its Task object is destroyed here.
        QCoro::Task<> draining = drain();
    }
}

QFuture<void> StorageHistoryService::finishWrites() {
    if (!draining_) {
        return QtFuture::makeReadyFuture();
    }
    // A journal handed over while an update runs is queued only once that one ends: waiting for
    // the queue alone would end too soon.
    QPromise<void> drained;
    QFuture<void> finished = drained.future();
    drained.start();
    drainWaiters_.push_back(std::move(drained));
    return finished;
}

QCoro::Task<> StorageHistoryService::drain() {
    QPointer<StorageHistoryService> self(this);
    draining_ = true;
    while (pending_) {
        // Emptied before the wait, so that a journal arriving while the work runs counts as
        // pending and gives the loop another turn.
        std::shared_ptr<const Journal> journal = std::move(pending_);
        pending_.reset();
        const Date now = clock_.now();
        // Progress is posted to this object, which outlives the work (the executor waits for it).
        StorageHistoryService* receiver = this;
        QFuture<Result> running = work_->run([worker = worker_, journal = std::move(journal), now,
                                              receiver]() -> Result {
            Result result;
            bool fill = false;
            // What the file held is shown even when the journal brings nothing new.
            const bool loading = !worker->loaded;
            if (loading) {
                try {
                    StorageHistoryFile::Loaded loaded = worker->file.load(now);
                    worker->history = std::move(loaded.history);
                    // Only a new history is filled from the journal: its file was missing, or was
                    // set aside. In later runs `fill` stays false.
                    fill = !loaded.existed || loaded.setAsideName.has_value();
                    if (loaded.setAsideName) {
                        result.notice = fillIn(
                            // TRANSLATORS: {path} and {kept} are file paths.
                            translate("Storage history couldn’t be read from “{path}”. It was "
                                      "kept as “{kept}” and a new history was started."),
                            {{"path", worker->file.path()},
                             {"kept", Paths::appending(Paths::parent(worker->file.path()),
                                                       *loaded.setAsideName)}});
                    }
                } catch (const StorageHistoryFile::LaterVersionError& error) {
                    // Left for the version that wrote it, as the memory history's is.
                    worker->unusable = true;
                    result.notice = fillIn(
                        // TRANSLATORS: {path} is a file path; {reason} the system's explanation.
                        translate("The storage history couldn’t be read from “{path}”, so it is "
                                  "off. The file has not been overwritten: make it readable, or "
                                  "move it away to start a new history, and start Kestrune again. "
                                  "{reason}"),
                        {{"path", worker->file.path()}, {"reason", error.what()}});
                } catch (const Error& error) {
                    worker->unusable = true;
                    result.notice = fillIn(
                        // TRANSLATORS: {path} is a file path; {reason} the system's explanation.
                        translate("Storage history couldn’t be opened from “{path}”. The existing "
                                  "file has not been replaced. {reason}"),
                        {{"path", worker->file.path()}, {"reason", error.what()}});
                }
                // Also after a failure: the next journal must neither try the file again nor
                // produce the notice a second time.
                worker->loaded = true;
            }
            if (worker->unusable) {
                // Leaving before save() is what keeps an unusable file untouched. The result has
                // no history, so the published one stays empty.
                return result;
            }
            std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createDefault());
            const DayOf dayOf = [&zone](Date date) { return localDayNumber(date, *zone); };
            const auto progress = [&](double share) {
                if (!fill) {
                    return;
                }
                // The progress belongs to the main thread, so the share is queued there and not
                // set from this one.
                QMetaObject::invokeMethod(
                    receiver, [receiver, share] { receiver->setFillProgress(share); },
                    Qt::QueuedConnection);
            };
            const bool changed =
                updateStorageHistory(worker->history, *journal, dayOf, now, fill, progress);
            // A fill is saved even when the journal brought nothing, so that the next start finds
            // a file and does not fill again.
            if (changed || fill) {
                try {
                    worker->file.save(worker->history);
                } catch (const Error& error) {
                    // The history in memory keeps what could not be written, and the next run that
                    // changes something saves it all.
                    qCWarning(logCaptures, "Storage history not saved: %s",
                              englishMessage(error).c_str());
                }
            }
            if (changed || fill || loading) {
                // The main thread gets a copy, because the worker's own history is changed in
                // place by the next run.
                result.history = BackgroundRelease::shared(StorageHistory(worker->history));
            }
            if (fill) {
                // Queued after the last share, and delivered after it, so no late share can bring
                // the progress back.
                QMetaObject::invokeMethod(
                    receiver, [receiver] { receiver->setFillProgress(std::nullopt); },
                    Qt::QueuedConnection);
            }
            return result;
        });
        Result result = co_await running;
        // The service may have been destroyed during the wait; from here on its members may be
        // touched only if it still exists.
        if (!self) {
            co_return;
        }
        if (result.history) {
            history_ = std::move(result.history);
            emit historyChanged();
        }
        if (result.notice) {
            // Logged first, as the move below empties the text.
            qCWarning(logCaptures, "Storage history not opened: %s", result.notice->c_str());
            notice_ = std::move(result.notice);
            emit noticeChanged();
        }
    }
    // Cleared before the waiters are released, so that an update() made by one of them starts a
    // new drain. The list is swapped out for the same reason: a waiter added meanwhile belongs to
    // the next round.
    draining_ = false;
    for (QPromise<void>& waiter : std::exchange(drainWaiters_, {})) {
        waiter.finish();
    }
}

void StorageHistoryService::setFillProgress(std::optional<double> progress) {
    if (fillProgress_ != progress) {
        fillProgress_ = progress;
        emit fillProgressChanged();
    }
}

QCoro::Task<> finishHistoryWrites(AppModel& model) {
    // The model may go while its journal is being written; then there is no storage history left
    // to wait for.
    QPointer<AppModel> alive(&model);
    QFuture<void> journal = model.finishJournalWrites();
    co_await journal;
    // Each saved journal was handed to the storage history as it was published.
    if (alive) {
        QFuture<void> storage = storageHistoryOf(model).finishWrites();
        co_await storage;
    }
}

// Looks among the direct children only. Q_ASSERT checks nothing in a release build, so a model
// without the service must not be passed.
StorageHistoryService& storageHistoryOf(const AppModel& model) {
    auto* service = model.findChild<StorageHistoryService*>(QString(), Qt::FindDirectChildrenOnly);
    Q_ASSERT(service != nullptr);
    return *service;
}

} // namespace kestrune
