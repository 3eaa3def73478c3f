#pragma once

#include "app/model/SnapshotViewMode.h"
#include "app/ui/workspace/HistoryListModel.h"
#include "core/platform/Uuid.h"

#include <QListView>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kestrune {

class AppModel;
class EventRowDelegate;

// The day-grouped list of the history pane. A left press selects the event and takes focus;
// Up and Down step the selection through the visible events; the Menu key and Shift+F10 ask for
// the selected event's menu, as a right press does for the event under it; every other key
// passes on.
// Rows are laid out in batches, the first at once and the rest in later turns, so a rebuild
// waits for one screen of rows, not for every row; whatever must be shown at once (the offset
// kept across a rebuild, the top row kept across a width change, a row scrolled to) is laid out
// first.
class HistoryListView final : public QListView {
    Q_OBJECT

public:
    explicit HistoryListView(AppModel& model, QWidget* parent = nullptr);

    // Flattens the model's presentation again, keeping the list's offset: a list at its top
    // stays at its top.
    void rebuild();

    HistoryListModel& rows() { return rows_; }
    EventRowDelegate& delegate() { return *delegate_; }

    void keyboardSearch(const QString&) override {}
    // Lays the rows out again, keeping the top visible row where it is (a width change).
    void doItemsLayout() override;

signals:
    // A right press on an event row, or the menu keys on the selected one.
    void eventMenuRequested(const kestrune::Event& event, QPoint globalPosition);
    // Keyboard focus came into the list or left it.
    void historyFocusedChanged(bool focused);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void timerEvent(QTimerEvent* event) override;

private:
    // The event row at the top of the viewport and how far its top lies from the viewport's.
    struct Anchor {
        std::string id;
        int offset;
    };
    std::optional<Anchor> topAnchor() const;
    // Remembers the top row while the rows are current; a rebuild cannot read it from rows
    // whose presentation has already gone.
    void noteTopRow();
    bool laidOut(int row) const;
    // The last row of a screen from `row` on.
    int lastRowToShow(int row) const;
    // Lays the rows out, those through `last` at once and the rest in later turns.
    void layOut(int last);
    // Qt's layout of fresh rows: the first `count` at once, the rest in batches of its timer.
    void layOutBatches(int count);
    // The zero-interval timers of this view: Qt's batch timer is one of them.
    std::vector<int> immediateTimers() const;
    void scrollToRow(int row, ScrollHint hint);
    void selectionChanged();
    void requestScrollToSelection();
    void updateRowWidth();

    AppModel& model_;
    HistoryListModel rows_;
    EventRowDelegate* delegate_;
    std::uint64_t scrollGeneration_ = 0;
    std::optional<Anchor> anchor_;
    // The offset while the rows were current, and the one a rebuild lays out at.
    int offset_ = 0;
    std::optional<int> keptOffset_;
    static constexpr int minimumRowHeight = 20;
    bool layingOut_ = false;
    // Rows just rebuilt, with no layout of theirs yet.
    bool freshRows_ = false;
    // The id of Qt's batch timer while its batches run; 0 when none do or it is not known.
    int batchTimer_ = 0;

    // What the shown events were made from: an event's texts change under its id only with it,
    // so a keystroke in the search does not have every row's texts compared again.
    struct EventsSource {
        std::int64_t historyRevision = 0;
        std::optional<Uuid> baseline;
        SnapshotViewMode mode = SnapshotViewMode::timeline;
        bool comparing = false;
        friend bool operator==(const EventsSource&, const EventsSource&) = default;
    };
    std::optional<EventsSource> measuredSource_;
};

} // namespace kestrune
