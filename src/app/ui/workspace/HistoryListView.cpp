#include "app/ui/workspace/HistoryListView.h"

#include "app/model/AppModel.h"
#include "app/ui/kit/EventRowDelegate.h"
#include "app/ui/kit/Typography.h"
#include "app/ui/workspace/HistorySelection.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QScrollBar>
#include <QTimer>

namespace kestrune {

HistoryListView::HistoryListView(AppModel& model, QWidget* parent)
    : QListView(parent), model_(model), delegate_(new EventRowDelegate(this)) {
    setObjectName("historyList");
    setItemDelegate(delegate_);
    setModel(&rows_);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Adjust lays the rows out again on a width change, so their heights follow.
    setResizeMode(QListView::Adjust);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setMouseTracking(true);
    viewport()->setAttribute(Qt::WA_Hover);
    // Scrolls only where asked: on keys, and on the model's scroll requests.
    setAutoScroll(false);
    setFrameShape(QFrame::NoFrame);
    setAttribute(Qt::WA_MacShowFocusRect, false);
    setFocusPolicy(Qt::StrongFocus);
    setContextMenuPolicy(Qt::NoContextMenu);

    connect(&model_, &AppModel::selectedChanged, this, &HistoryListView::selectionChanged);
    connect(&model_, &AppModel::historyScrollRequestChanged, this,
            &HistoryListView::requestScrollToSelection);
}

void HistoryListView::rebuild() {
    // The top visible row, by id, and how far it is scrolled out.
    std::optional<std::string> topId;
    int topOffset = 0;
    const QModelIndex top = indexAt(QPoint(1, 1));
    if (const Event* event = rows_.eventAt(top.row())) {
        topId = event->id;
        topOffset = visualRect(top).top();
    }
    delegate_->setTextScale(Typography::listingTextScale(this));
    updateRowWidth();
    rows_.rebuild(model_.presentation(),
                  [this](const Event& event) { return model_.includesWorkspaceEvent(event); });
    selectionChanged();
    if (topId) {
        const int row = rows_.rowOf(*topId);
        if (row >= 0) {
            doItemsLayout();
            scrollTo(rows_.index(row), QAbstractItemView::PositionAtTop);
            verticalScrollBar()->setValue(verticalScrollBar()->value() - topOffset);
        }
    }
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

void HistoryListView::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
}

void HistoryListView::mouseDoubleClickEvent(QMouseEvent* event) {
    event->accept();
}

void HistoryListView::keyPressEvent(QKeyEvent* event) {
    const int offset = event->key() == Qt::Key_Down ? 1 : event->key() == Qt::Key_Up ? -1 : 0;
    if (offset == 0 || event->modifiers() != Qt::NoModifier) {
        event->ignore();
        return;
    }
    moveHistorySelection(model_, offset, rows_.rows().visibleEvents);
    if (const auto& selected = model_.selected()) {
        const int row = rows_.rowOf(selected->id);
        if (row >= 0) {
            scrollTo(rows_.index(row), QAbstractItemView::EnsureVisible);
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
                scrollTo(rows_.index(row), QAbstractItemView::PositionAtCenter);
            }
        }
    });
}

} // namespace kestrune
