#include "app/ui/memory/ClipboardRowColumn.h"

#include "app/ui/kit/Typography.h"
#include "app/ui/memory/ClipboardHistoryRow.h"

#include <QEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>
#include <string_view>
#include <unordered_map>

namespace kestrune {

namespace {

int heightOf(QWidget& row, int width) {
    const int wanted = row.hasHeightForWidth() ? row.heightForWidth(width) : -1;
    return std::max(wanted >= 0 ? wanted : row.sizeHint().height(), row.minimumSizeHint().height());
}

} // namespace

ClipboardRowColumn::ClipboardRowColumn(MemoryHistory& memory,
                                       std::function<void(const std::string&)> select,
                                       QScrollArea& area, const Icons& icons)
    : QWidget(&area), memory_(memory), select_(std::move(select)), area_(area), icons_(icons) {
    area_.viewport()->installEventFilter(this);
}

void ClipboardRowColumn::setRows(const std::vector<MemoryRow>& rows,
                                 const std::optional<std::string>& selected) {
    selected_ = selected;
    // What is known of each shown record: its made row, if it still shows the same record, and
    // its height.
    std::unordered_map<std::string_view, Slot*> known;
    known.reserve(slots_.size());
    for (Slot& slot : slots_) {
        known.emplace(slot.id, &slot);
    }
    std::vector<Slot> next;
    next.reserve(rows.size());
    for (const MemoryRow& row : rows) {
        Slot slot{.id = row.record->id, .record = row.record};
        if (const auto found = known.find(row.record->id); found != known.end()) {
            Slot& earlier = *found->second;
            if (!earlier.row || earlier.row->record() == *row.record) {
                slot.row = std::exchange(earlier.row, nullptr);
                slot.height = earlier.height;
                slot.measuredWidth = earlier.measuredWidth;
            }
            // The same record of the same archive (a keystroke keeps the archive): its estimate
            // stands, where measuring every row not made held the keystroke's turn.
            if (!slot.row && earlier.record == row.record) {
                slot.height = earlier.height;
                slot.estimatedWidth = earlier.estimatedWidth;
                slot.estimatedScale = earlier.estimatedScale;
            }
        }
        if (slot.row) {
            slot.row->setSelected(selected == row.record->id);
        }
        next.push_back(std::move(slot));
    }
    // Later: the click of a row may have changed the rows.
    for (Slot& slot : slots_) {
        if (slot.row) {
            slot.row->hide();
            slot.row->deleteLater();
        }
    }
    slots_ = std::move(next);
    // Other rows: the view keeps its offset, as far as they reach.
    arrange(false);
    reveal();
}

void ClipboardRowColumn::setSelected(const std::optional<std::string>& id) {
    selected_ = id;
    for (ClipboardHistoryRow* row : madeRows()) {
        row->setSelected(id == row->record().id);
    }
}

void ClipboardRowColumn::scrollTo(const std::string& id) {
    if (!area_.isVisible()) {
        // Where the row stands is known once the rows are arranged at the shown width.
        scrollOnShow_ = id;
        return;
    }
    scrollOnShow_.reset();
    for (Slot& slot : slots_) {
        if (slot.id != id) {
            continue;
        }
        if (!slot.row) {
            make(slot);
            arrange();
        }
        area_.ensureWidgetVisible(slot.row, 0, 0);
        // The rows the scroll made above it may have moved it.
        area_.ensureWidgetVisible(slot.row, 0, 0);
        return;
    }
}

std::vector<ClipboardHistoryRow*> ClipboardRowColumn::madeRows() const {
    std::vector<ClipboardHistoryRow*> made;
    for (const Slot& slot : slots_) {
        if (slot.row) {
            made.push_back(slot.row);
        }
    }
    return made;
}

ClipboardHistoryRow* ClipboardRowColumn::make(Slot& slot) {
    slot.row = new ClipboardHistoryRow(
        memory_, *slot.record, selected_ == slot.id, [this, id = slot.id] { select_(id); }, this,
        icons_);
    slot.row->setGeometry(margin, slot.top, rowWidth(), slot.height);
    slot.row->show();
    slot.measuredWidth = 0;
    return slot.row;
}

int ClipboardRowColumn::rowWidth() const {
    return std::max(0, area_.viewport()->width() - 2 * margin);
}

void ClipboardRowColumn::arrange(bool keepInView) {
    // Hidden, the area has no width of its own yet (a new view's is a few dozen pixels): rows
    // estimated at it would all be estimated again at the shown width. Showing arranges.
    if (arranging_ || !area_.isVisible()) {
        return;
    }
    arranging_ = true;
    const int viewTop = -y();
    // The first row reaching into the view, and how far into it the view starts.
    const Slot* anchor = nullptr;
    int offset = 0;
    for (const Slot& slot : slots_) {
        if (slot.top + slot.height > viewTop) {
            anchor = &slot;
            offset = viewTop - slot.top;
            break;
        }
    }
    const int width = rowWidth();
    const qreal scale = Typography::listingTextScale(this);
    // Rows this far down are estimated now; those below stand at a height of their neighbours'
    // until later turns estimate them: laying out two hundred titles held the opening turn.
    const int screen = area_.viewport()->height();
    const int estimatedThrough = viewTop + screen + std::max(screen, 400);
    int top = margin;
    int lastHeight = 0;
    bool leftToEstimate = false;
    for (Slot& slot : slots_) {
        if (slot.row && slot.measuredWidth != width) {
            slot.height = heightOf(*slot.row, width);
            slot.measuredWidth = width;
        } else if (!slot.row && !estimated(slot, width, scale)) {
            if (top < estimatedThrough) {
                estimate(slot, width, scale);
            } else {
                slot.height = slot.height > 0 ? slot.height : lastHeight;
                leftToEstimate = true;
            }
        }
        lastHeight = slot.height;
        slot.top = top;
        if (slot.row) {
            slot.row->setGeometry(margin, top, width, slot.height);
        }
        top += slot.height + spacing;
    }
    const int total = slots_.empty() ? 0 : top - spacing + margin;
    resize(area_.viewport()->width(), total);
    if (keepInView && anchor != nullptr && viewTop > 0) {
        area_.verticalScrollBar()->setValue(anchor->top + offset);
    }
    arranging_ = false;
    if (leftToEstimate) {
        estimateLater();
    }
}

bool ClipboardRowColumn::estimated(const Slot& slot, int width, qreal scale) {
    return slot.estimatedWidth == width && slot.estimatedScale == scale;
}

void ClipboardRowColumn::estimate(Slot& slot, int width, qreal scale) {
    // An estimate stands until the row is made.
    slot.height = ClipboardHistoryRow::estimatedHeight(*slot.record, width, scale);
    slot.estimatedWidth = width;
    slot.estimatedScale = scale;
}

void ClipboardRowColumn::inLaterTurn(bool& scheduled, void (ClipboardRowColumn::*step)()) {
    if (scheduled) {
        return;
    }
    scheduled = true;
    QTimer::singleShot(0, this, [this, &scheduled, step] {
        scheduled = false;
        if (!arranging_ && area_.isVisible()) {
            (this->*step)();
        }
    });
}

void ClipboardRowColumn::estimateLater() {
    inLaterTurn(estimateScheduled_, &ClipboardRowColumn::estimateSome);
}

void ClipboardRowColumn::estimateSome() {
    const int width = rowWidth();
    const qreal scale = Typography::listingTextScale(this);
    std::size_t done = 0;
    for (Slot& slot : slots_) {
        if (done == estimatesPerTurn) {
            break;
        }
        if (!slot.row && !estimated(slot, width, scale)) {
            estimate(slot, width, scale);
            ++done;
        }
    }
    // Places them, the rows in view staying where they stand; again while some are left.
    arrange();
}

void ClipboardRowColumn::reveal() {
    if (arranging_ || !area_.isVisible()) {
        return;
    }
    // A few rows a turn, those in view first, then those near it: a keystroke or a scroll that
    // brings many rows makes them over a few turns.
    makeRows(false, rowsPerTurn);
    makeLater();
}

void ClipboardRowColumn::makeLater() {
    inLaterTurn(laterScheduled_, &ClipboardRowColumn::makeSome);
}

void ClipboardRowColumn::makeSome() {
    if (makeRows(false, rowsPerTurn) > 0 || makeRows(true, rowsPerTurn) > 0) {
        makeLater();
    }
}

std::size_t ClipboardRowColumn::makeRows(bool nearView, std::size_t limit) {
    std::size_t made = 0;
    // Made rows take their own heights, which may bring more rows into reach: again, a few
    // times at most.
    for (int pass = 0; pass < 4 && made < limit; ++pass) {
        const int screen = area_.viewport()->height();
        const int reach = nearView ? std::max(screen, 400) / 2 : 0;
        const int from = -y() - reach;
        const int to = -y() + screen + reach;
        const std::size_t before = made;
        for (Slot& slot : slots_) {
            if (made < limit && !slot.row && slot.top + slot.height > from && slot.top < to) {
                make(slot);
                ++made;
            }
        }
        if (made == before) {
            break;
        }
        arrange();
    }
    return made;
}

bool ClipboardRowColumn::event(QEvent* event) {
    // A made row's size changed (its thumbnail did not decode): measure the made rows again.
    if (event->type() == QEvent::LayoutRequest) {
        for (Slot& slot : slots_) {
            if (slot.row) {
                slot.measuredWidth = 0;
            }
        }
        arrange();
        reveal();
    }
    return QWidget::event(event);
}

bool ClipboardRowColumn::eventFilter(QObject* watched, QEvent* event) {
    if (watched == area_.viewport() &&
        (event->type() == QEvent::Resize || event->type() == QEvent::Show)) {
        arrange();
        reveal();
        if (event->type() == QEvent::Show && scrollOnShow_) {
            scrollTo(*scrollOnShow_);
        }
    }
    return QWidget::eventFilter(watched, event);
}

void ClipboardRowColumn::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    reveal();
}

} // namespace kestrune
