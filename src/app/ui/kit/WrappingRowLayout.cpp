/*
 * Breaks a sequence of layout items into lines by their size hints and gives each line the height
 * of its tallest item. One routine, arrange, does both the measuring for heightForWidth and the
 * placing for setGeometry, so the height reported for a width follows the same line breaks as the
 * final positions. Items that report themselves empty, such as hidden widgets, take neither room
 * nor spacing. The layout owns the items it holds until takeAt hands one back.
 */
#include "app/ui/kit/WrappingRowLayout.h"

#include <QStyle>
#include <QWidget>

#include <algorithm>

namespace kestrune {

WrappingRowLayout::WrappingRowLayout(QWidget* parent, int spacing, int lineSpacing)
    : QLayout(parent), spacing_(spacing), lineSpacing_(lineSpacing) {
    // Without this, QLayout would take its margins from the style.
    setContentsMargins(0, 0, 0, 0);
}

WrappingRowLayout::~WrappingRowLayout() {
    for (QLayoutItem* item : items_) {
        delete item;
    }
}

void WrappingRowLayout::addItem(QLayoutItem* item) {
    items_.push_back(item);
}

int WrappingRowLayout::count() const {
    return static_cast<int>(items_.size());
}

QLayoutItem* WrappingRowLayout::itemAt(int index) const {
    return index >= 0 && index < count() ? items_[static_cast<std::size_t>(index)] : nullptr;
}

QLayoutItem* WrappingRowLayout::takeAt(int index) {
    if (index < 0 || index >= count()) {
        return nullptr;
    }
    // Ownership passes to the caller: once out of the list, the item is no longer deleted by the
    // destructor.
    QLayoutItem* item = items_[static_cast<std::size_t>(index)];
    items_.erase(items_.begin() + index);
    invalidate();
    return item;
}

int WrappingRowLayout::heightForWidth(int width) const {
    const QMargins margins = contentsMargins();
    // The rectangle's height can be zero because arrange breaks lines by width alone.
    return arrange(QRect(0, 0, width, 0), false) + margins.top() + margins.bottom();
}

QSize WrappingRowLayout::sizeHint() const {
    int width = 0;
    int height = 0;
    for (QLayoutItem* item : items_) {
        if (item->isEmpty()) {
            continue;
        }
        const QSize size = item->sizeHint();
        width += (width > 0 ? spacing_ : 0) + size.width();
        height = std::max(height, size.height());
    }
    const QMargins margins = contentsMargins();
    return {width + margins.left() + margins.right(), height + margins.top() + margins.bottom()};
}

QSize WrappingRowLayout::minimumSize() const {
    QSize least;
    for (QLayoutItem* item : items_) {
        if (!item->isEmpty()) {
            least = least.expandedTo(item->minimumSize());
        }
    }
    const QMargins margins = contentsMargins();
    return least + QSize(margins.left() + margins.right(), margins.top() + margins.bottom());
}

void WrappingRowLayout::setGeometry(const QRect& rect) {
    // Must come first: contentsRect is derived from the rectangle stored here.
    QLayout::setGeometry(rect);
    arrange(contentsRect(), true);
}

int WrappingRowLayout::arrange(const QRect& rect, bool place) const {
    // One line at a time: its items are known before their common middle is.
    std::vector<std::pair<QLayoutItem*, QSize>> line;
    int top = rect.top();
    const auto finishLine = [&] {
        int height = 0;
        int used = 0;
        int expanding = 0;
        for (const auto& [item, size] : line) {
            height = std::max(height, size.height());
            used += (used > 0 ? spacing_ : 0) + size.width();
            expanding += (item->expandingDirections() & Qt::Horizontal) ? 1 : 0;
        }
        // What the line leaves is shared by the items that grow sideways.
        int leftover = std::max(0, rect.width() - used);
        int x = rect.left();
        for (auto& [item, size] : line) {
            if (expanding > 0 && (item->expandingDirections() & Qt::Horizontal)) {
                // Dividing what remains by the items still to come loses no pixel to rounding: 10
                // left for three items gives 3, 3 and 4.
                const int share = leftover / expanding;
                size.setWidth(size.width() + share);
                leftover -= share;
                --expanding;
            }
            if (place) {
                const QRect fromLeft(x, top + (height - size.height()) / 2, size.width(),
                                     size.height());
                const QWidget* owner = parentWidget();
                // Positions are reckoned from the left and mirrored within the rectangle when the
                // parent widget runs right to left.
                item->setGeometry(QStyle::visualRect(
                    owner ? owner->layoutDirection() : Qt::LeftToRight, rect, fromLeft));
            }
            x += size.width() + spacing_;
        }
        line.clear();
        return height;
    };
    int x = rect.left();
    bool first = true;
    for (QLayoutItem* item : items_) {
        if (item->isEmpty()) {
            continue;
        }
        // An item wider than the rectangle is narrowed to it, but keeps its hinted height.
        const QSize size = item->sizeHint().boundedTo(QSize(rect.width(), QWIDGETSIZE_MAX));
        // QRect's right() is the last pixel inside, hence the 1: in a width of 100 from 0, an item
        // 40 wide at 60 still fits. A line's first item never wraps, so no line is left empty.
        if (!line.empty() && x + size.width() > rect.right() + 1) {
            top += finishLine() + lineSpacing_;
            x = rect.left();
        }
        line.emplace_back(item, size);
        x += size.width() + spacing_;
        first = false;
    }
    // The loop closes a line only when another item follows, so the last one is placed here.
    const int last = finishLine();
    return first ? 0 : top + last - rect.top();
}

} // namespace kestrune
