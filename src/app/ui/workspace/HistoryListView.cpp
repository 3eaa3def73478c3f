#include "app/ui/workspace/HistoryListView.h"

#include "app/model/AppModel.h"
#include "app/ui/kit/EventRowDelegate.h"
#include "app/ui/kit/EventRowList.h"
#include "app/ui/kit/Typography.h"
#include "app/ui/workspace/HistorySelection.h"

#include <QAbstractEventDispatcher>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QScrollBar>
#include <QTimer>
#include <QTimerEvent>

#include <algorithm>

namespace kestrune {

HistoryListView::HistoryListView(AppModel& model, QWidget* parent)
    : QListView(parent), model_(model), delegate_(new EventRowDelegate(this)) {
    setObjectName("historyList");
    setUpEventRowList(*this, delegate_, &rows_);
    // The events stay where the model stores them while the source of the rows is the same.
    delegate_->setAddressesNameEvents(true);
    delegate_->setEventCarryingRows(&rows_);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);

    connect(&model_, &AppModel::selectedChanged, this, &HistoryListView::selectionChanged);
    connect(&model_, &AppModel::historyScrollRequestChanged, this,
            &HistoryListView::requestScrollToSelection);
    // The rows point into the presentation: they go with it, before anything else reacts.
    connect(&model_, &AppModel::presentationChanged, this, [this] { rows_.clear(); });
}

void HistoryListView::rebuild() {
    delegate_->setTextScale(Typography::listingTextScale(this));
    const EventsSource source{model_.historyRevision(), model_.activeBaselineID(),
                              model_.snapshotViewMode(), model_.isComparing()};
    if (measuredSource_ != source) {
        measuredSource_ = source;
        delegate_->eventsChanged();
    }
    updateRowWidth();
    if (model_.presentationFollowsSelection()) {
        // Every event passes the selection: none is read for it, a cache miss each.
        rows_.rebuild(model_.presentation(), [](const Event&) { return true; });
    } else {
        rows_.rebuild(model_.presentation(),
                      [this](const Event& event) { return model_.includesWorkspaceEvent(event); });
    }
    freshRows_ = true;
    // New rows keep the list's offset, not its top row: a list at its top shows the newest rows.
    anchor_.reset();
    keptOffset_ = offset_;
    doItemsLayout();
    keptOffset_.reset();
    selectionChanged();
}

std::optional<HistoryListView::Anchor> HistoryListView::topAnchor() const {
    // The first laid-out row reaching into the viewport. Laid-out rows are a prefix of the
    // rows, in order, so a binary search finds it.
    int low = 0;
    int high = rows_.rowCount() - 1;
    int top = -1;
    while (low <= high) {
        const int middle = low + (high - low) / 2;
        const QRect rect = QListView::visualRect(rows_.index(middle));
        if (rect.isValid() && rect.bottom() < 0) {
            low = middle + 1;
        } else {
            top = rect.isValid() ? middle : top;
            high = middle - 1;
        }
    }
    if (top >= 0 && !rows_.eventAt(top)) {
        ++top; // a day header: its first event
    }
    const Event* event = rows_.eventAt(top);
    const QRect rect = QListView::visualRect(rows_.index(top));
    if (!event || !rect.isValid()) {
        return std::nullopt;
    }
    return Anchor{event->id, rect.top()};
}

void HistoryListView::noteTopRow() {
    if (rows_.rowCount() > 0) {
        anchor_ = topAnchor();
        offset_ = verticalScrollBar()->value();
    }
}

void HistoryListView::scrollContentsBy(int dx, int dy) {
    QListView::scrollContentsBy(dx, dy);
    noteTopRow();
}

bool HistoryListView::laidOut(int row) const {
    return row < 0 || QListView::visualRect(rows_.index(row)).isValid();
}

int HistoryListView::lastRowToShow(int row) const {
    // A screen of rows below it, at the smallest row height.
    const int screen = viewport()->height() / minimumRowHeight + 2;
    return std::min(std::max(row, 0) + screen, rows_.rowCount() - 1);
}

void HistoryListView::doItemsLayout() {
    if (layingOut_) {
        return; // a posted layout, run by Qt from inside this one
    }
    layingOut_ = true;
    const std::optional<Anchor> anchor = anchor_;
    const int row = anchor ? rows_.rowOf(anchor->id) : -1;
    if (keptOffset_) {
        // No row is shorter than the smallest row height, so these rows reach the offset.
        layOut(lastRowToShow(*keptOffset_ / minimumRowHeight));
        verticalScrollBar()->setValue(*keptOffset_);
    } else {
        layOut(lastRowToShow(row));
    }
    if (row >= 0) {
        scrollTo(rows_.index(row), QAbstractItemView::PositionAtTop);
        verticalScrollBar()->setValue(verticalScrollBar()->value() - anchor->offset);
    }
    layingOut_ = false;
    noteTopRow();
}

void HistoryListView::layOut(int last) {
    // Only fresh rows are laid out in batches: Qt leaves rows of an earlier layout where they
    // were until a batch reaches them, and starts over from the top when asked again while
    // batches run. A layout asked while their batches still run (the list shown or resized
    // before they end) starts them over from the top, its first batch at once: done whole it would
    // measure every row in one turn. Any other layout is done whole.
    const bool fresh = std::exchange(freshRows_, false) || batchTimer_ != 0;
    if (fresh) {
        layOutBatches(last + 1);
        if (laidOut(last)) {
            return;
        }
    }
    setLayoutMode(QListView::SinglePass);
    QListView::doItemsLayout();
    setLayoutMode(QListView::Batched);
}

void HistoryListView::layOutBatches(int count) {
    const int saved = batchSize();
    setBatchSize(std::max(saved, count));
    const std::vector<int> before = immediateTimers();
    const auto isIn = [](const std::vector<int>& timers, int timer) {
        return std::find(timers.begin(), timers.end(), timer) != timers.end();
    };
    const int running = isIn(before, batchTimer_) ? batchTimer_ : 0;
    QListView::doItemsLayout();
    if (running != 0) {
        // Batches of an earlier layout still run. Qt then only starts them over from the top in
        // the timer's next turn, which would leave these rows unlaid, or where an earlier width
        // put them: that turn runs now.
        QTimerEvent batch(running);
        QListView::timerEvent(&batch);
    }
    // Qt's batch timer is the one still running, or the one timer that started here.
    std::vector<int> started;
    batchTimer_ = 0;
    for (int timer : immediateTimers()) {
        if (timer == running) {
            batchTimer_ = timer;
        } else if (!isIn(before, timer)) {
            started.push_back(timer);
        }
    }
    if (batchTimer_ == 0 && started.size() == 1) {
        batchTimer_ = started.front();
    }
    setBatchSize(saved);
}

std::vector<int> HistoryListView::immediateTimers() const {
    std::vector<int> timers;
    if (const QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance(thread())) {
        for (const auto& timer : dispatcher->registeredTimers(const_cast<HistoryListView*>(this))) {
            if (timer.interval == 0) {
                timers.push_back(timer.timerId);
            }
        }
    }
    return timers;
}

void HistoryListView::timerEvent(QTimerEvent* event) {
    QListView::timerEvent(event);
    if (event->timerId() == batchTimer_) {
        const std::vector<int> running = immediateTimers();
        if (std::find(running.begin(), running.end(), batchTimer_) == running.end()) {
            batchTimer_ = 0; // the last batch is laid out
        }
    }
}

void HistoryListView::scrollToRow(int row, ScrollHint hint) {
    const int last = lastRowToShow(row);
    if (!laidOut(last)) {
        layingOut_ = true;
        layOut(last);
        layingOut_ = false;
    }
    scrollTo(rows_.index(row), hint);
}

void HistoryListView::selectionChanged() {
    const auto& selected = model_.selected();
    rows_.setSelectedId(selected ? std::optional<std::string>(selected->id) : std::nullopt);
    // Mirrored for assistive technology; the look comes from the row's role.
    const int row = selected ? rows_.rowOf(selected->id) : -1;
    if (row >= 0) {
        selectionModel()->setCurrentIndex(rows_.index(row), QItemSelectionModel::ClearAndSelect);
    } else {
        selectionModel()->clearSelection();
    }
}

void HistoryListView::mousePressEvent(QMouseEvent* event) {
    const QModelIndex index = indexAt(event->position().toPoint());
    const Event* clicked = rows_.eventAt(index.row());
    if (clicked && event->button() == Qt::LeftButton) {
        model_.setSelected(*clicked);
        setFocus(Qt::MouseFocusReason);
    } else if (clicked && event->button() == Qt::RightButton) {
        emit eventMenuRequested(*clicked, event->globalPosition().toPoint());
    }
    event->accept();
}

void HistoryListView::focusInEvent(QFocusEvent* event) {
    QListView::focusInEvent(event);
    emit historyFocusedChanged(true);
}

// The rows look the same with the keyboard's focus and without it, in an active window and an
// inactive one: the item view's repaint of every row when the focus or the window's activation
// changes is left out. Showing the search panel over the window repainted the whole list.
void HistoryListView::focusOutEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusOutEvent(event);
    emit historyFocusedChanged(false);
}

bool HistoryListView::viewportEvent(QEvent* event) {
    if (event->type() == QEvent::WindowActivate || event->type() == QEvent::WindowDeactivate) {
        return QAbstractScrollArea::viewportEvent(event);
    }
    if (pointerCrossesRowList(*event)) {
        QListView::viewportEvent(event);
        return true;
    }
    return QListView::viewportEvent(event);
}

void HistoryListView::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
}

void HistoryListView::mouseDoubleClickEvent(QMouseEvent* event) {
    event->accept();
}

void HistoryListView::keyPressEvent(QKeyEvent* event) {
    // The keyboard's way to the menu a right press opens: the Menu key, or Shift+F10.
    const bool menu = event->key() == Qt::Key_Menu ||
                      (event->key() == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier);
    if (menu) {
        const auto& selected = model_.selected();
        const int row = selected ? rows_.rowOf(selected->id) : -1;
        if (const Event* shown = row >= 0 ? rows_.eventAt(row) : nullptr) {
            const QRect rect = visualRect(rows_.index(row));
            emit eventMenuRequested(*shown, viewport()->mapToGlobal(rect.center()));
        }
        event->accept();
        return;
    }
    const int offset = event->key() == Qt::Key_Down ? 1 : event->key() == Qt::Key_Up ? -1 : 0;
    if (offset == 0 || event->modifiers() != Qt::NoModifier) {
        event->ignore();
        return;
    }
    moveHistorySelection(model_, offset, rows_.rows().visibleEvents);
    if (const auto& selected = model_.selected()) {
        const int row = rows_.rowOf(selected->id);
        if (row >= 0) {
            scrollToRow(row, QAbstractItemView::EnsureVisible);
        }
    }
    event->accept();
}

void HistoryListView::updateRowWidth() {
    delegate_->setRowWidth(
        std::max<qreal>(0, viewport()->width() - 2 * EventRowDelegate::sideInset));
}

void HistoryListView::resizeEvent(QResizeEvent* event) {
    updateRowWidth();
    QListView::resizeEvent(event);
}

void HistoryListView::showEvent(QShowEvent* event) {
    QListView::showEvent(event);
    requestScrollToSelection();
}

void HistoryListView::requestScrollToSelection() {
    // One turn of the event loop first, so a rebuild queued with the request lands before.
    const std::uint64_t generation = ++scrollGeneration_;
    QTimer::singleShot(0, this, [this, generation] {
        if (generation != scrollGeneration_ || !isVisible()) {
            return;
        }
        if (const auto& selected = model_.selected()) {
            const int row = rows_.rowOf(selected->id);
            if (row >= 0) {
                scrollToRow(row, QAbstractItemView::PositionAtCenter);
            }
        }
    });
}

} // namespace kestrune
