#pragma once

#include "app/ui/history/HistorySearchIndex.h"
#include "core/journal/Event.h"

#include <QCoroTask>
#include <QObject>

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QThreadPool;

namespace kestrune {

class AppModel;

// The state of one showing of the search panel, without widgets: the query, the matching events
// and the selection. Every change of the query, the recording mode or the history starts a
// search on a worker; a newer search cancels the older one, and only the newest writes results.
// Bound to the main thread.
class HistorySearchSession final : public QObject {
    Q_OBJECT

public:
    // Starts the first search (an empty query: the most recent history).
    explicit HistorySearchSession(AppModel& model, QObject* parent = nullptr);
    ~HistorySearchSession() override;

    const std::string& query() const { return query_; }
    // The text as typed; a change starts a new search.
    void setQuery(std::string query);

    // At most 40, in the order of the history, newest first.
    const std::vector<Event>& results() const { return results_; }
    const std::optional<std::string>& selection() const { return selection_; }
    bool searching() const { return searching_; }
    void select(const std::string& id);

    // Moves the selection by `offset` rows, clamped to the results; with nothing selected, a
    // positive offset starts at the first row and another at the last.
    void moveSelection(int offset);
    // Opens the selected result. While a search runs, the result of the query on show is out
    // of date: the newest search's selection opens when it ends.
    void openSelected();

    // "Recent recorded history" for an empty query, else "Up to 40 matching events".
    std::string footerText() const;
    // The empty state's title: "Your history starts here" for an empty query, else "No
    // matching history".
    std::string emptyTitle() const;

    // The workers the scans run on: two, so that fast typing never piles up scans.
    static QThreadPool& scanPool();

signals:
    void changed();
    void openRequested(const Event& event);

private:
    void restart();
    QCoro::Task<> search();

    AppModel& model_;
    HistorySearchIndex index_;
    std::string query_;
    std::vector<Event> results_;
    std::optional<std::string> selection_;
    bool searching_ = false;
    bool openWhenDone_ = false;
    // The newest search waits for the model's folded texts.
    bool waitingForTexts_ = false;
    std::uint64_t generation_ = 0;
    std::shared_ptr<std::atomic<bool>> cancel_;
};

} // namespace kestrune
