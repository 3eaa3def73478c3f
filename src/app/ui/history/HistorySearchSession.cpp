/*
 * Runs the search behind the panel: a new query, history revision, recording mode or awaited set
 * of texts goes through restart to search, which scans on a worker and returns to the main thread
 * with the matches. Each search takes a new generation number and its own cancel flag, and its
 * result counts only if generation and history revision are still current. Until then the previous
 * results and selection stay readable, with searching true.
 */
#include "app/ui/history/HistorySearchSession.h"

#include "app/model/AppModel.h"
#include "core/platform/Translate.h"

#include <QCoroFuture>
#include <QPointer>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <utility>

namespace kestrune {

HistorySearchSession::HistorySearchSession(AppModel& model, QObject* parent)
    : QObject(parent), model_(model) {
    connect(&model_, &AppModel::historyRevisionChanged, this, &HistorySearchSession::restart);
    connect(&model_, &AppModel::recordingModeChanged, this, &HistorySearchSession::restart);
    connect(&model_, &AppModel::historySearchTextsChanged, this, [this] {
        // Only a search that ended for lack of texts runs again; otherwise the signal would throw
        // away a scan already under way.
        if (waitingForTexts_) {
            restart();
        }
    });
    restart();
}

HistorySearchSession::~HistorySearchSession() {
    // Raises the flag without waiting: the scan holds its own references to the texts and the
    // flag, and the coroutine finds its QPointer null.
    if (cancel_) {
        cancel_->store(true);
    }
}

QThreadPool& HistorySearchSession::scanPool() {
    static QThreadPool* const pool = [] {
        auto* made = new QThreadPool;
        made->setMaxThreadCount(2);
        return made;
    }();
    return *pool;
}

void HistorySearchSession::setQuery(std::string query) {
    if (query == query_) {
        return;
    }
    query_ = std::move(query);
    restart();
}

void HistorySearchSession::restart() {
    // Runs on by itself; a newer search makes it drop its result.
    QCoro::Task<> searching = search();
}

QCoro::Task<> HistorySearchSession::search() {
    // Raising the number first makes an older coroutine drop its result even if its scan finished
    // before the flag was set.
    const std::uint64_t generation = ++generation_;
    if (cancel_) {
        cancel_->store(true);
    }
    auto cancel = std::make_shared<std::atomic<bool>>(false);
    cancel_ = cancel;
    if (!searching_) {
        searching_ = true;
        emit changed();
    }
    // Until the model has folded the texts of its history, the search waits for them.
    const HistorySearchIndex::Snapshot* index = index_.current(model_);
    // A search without texts ends here with searching_ still true; historySearchTextsChanged
    // starts it again.
    waitingForTexts_ = index == nullptr;
    if (waitingForTexts_) {
        co_return;
    }
    const std::int64_t revision = index->revision;
    QFuture<std::optional<std::vector<std::size_t>>> scan =
        QtConcurrent::run(&scanPool(), [texts = index->texts, query = query_, cancel] {
            // A scan queued behind others may be out of date before it starts.
            if (cancel->load()) {
                return std::optional<std::vector<std::size_t>>();
            }
            return matchHistory(*texts, query, historySearchLimit, *cancel);
        });
    QPointer<HistorySearchSession> self(this);
    // The session may be destroyed during this wait, so self is tested before any member is read.
    const std::optional<std::vector<std::size_t>> matches = co_await scan;
    // A newer search, or a history that moved on (which started one), replaces this result.
    if (!self || generation != generation_ || !matches || model_.historyRevision() != revision) {
        co_return;
    }
    const std::vector<StoredEvent>& entries = model_.historyEntries();
    // The same revision: the index is the one scanned.
    const std::vector<std::size_t>& positions = *index_.current(model_)->entries;
    std::vector<Event> results;
    results.reserve(matches->size());
    // A match is a position among the texts, not in the history: with positions {0, 1, 4}, match 2
    // is history entry 4.
    for (std::size_t match : *matches) {
        results.push_back(*entries[positions[match]].event);
    }
    results_ = std::move(results);
    selection_ = results_.empty() ? std::nullopt : std::optional(results_.front().id);
    searching_ = false;
    cancel_.reset();
    emit changed();
    // searching_ is already false here, or openSelected would only set the flag again. Nothing
    // follows, since a receiver may end the session.
    if (std::exchange(openWhenDone_, false)) {
        openSelected();
    }
}

void HistorySearchSession::select(const std::string& id) {
    if (selection_ != id) {
        selection_ = id;
        emit changed();
    }
}

void HistorySearchSession::moveSelection(int offset) {
    if (results_.empty()) {
        return;
    }
    const auto count = static_cast<std::ptrdiff_t>(results_.size());
    const auto found = std::find_if(results_.begin(), results_.end(),
                                    [this](const Event& event) { return event.id == selection_; });
    // A selection that is not among the results counts as just outside them: of five rows, +1 goes
    // from -1 to row 0, and -1 goes from 5 to row 4.
    const std::ptrdiff_t current = found != results_.end() ? found - results_.begin()
                                   : offset > 0            ? -1
                                                           : count;
    const std::ptrdiff_t target = std::clamp<std::ptrdiff_t>(current + offset, 0, count - 1);
    select(results_[static_cast<std::size_t>(target)].id);
}

void HistorySearchSession::openSelected() {
    if (searching_) {
        openWhenDone_ = true;
        return;
    }
    const auto found = std::find_if(results_.begin(), results_.end(),
                                    [this](const Event& event) { return event.id == selection_; });
    if (found != results_.end()) {
        // A copy: the receiver may end this session.
        const Event event = *found;
        emit openRequested(event);
    }
}

std::string HistorySearchSession::footerText() const {
    return query_.empty() ? translate("Recent recorded history")
                          : translate("Up to 40 matching events");
}

std::string HistorySearchSession::emptyTitle() const {
    return query_.empty() ? translate("Your history starts here")
                          : translate("No matching history");
}

} // namespace kestrune
