#include "app/ui/kit/ScrollColumnFit.h"

#include <QBoxLayout>
#include <QEvent>
#include <QScrollArea>

#include <algorithm>

namespace kestrune {
namespace {

int heightAt(const QWidget& column, int width) {
    const int height = column.heightForWidth(width);
    return height >= 0 ? height : column.sizeHint().height();
}

// The least height of a column laid out by a vertical box at `width`: each shown item at its
// least, or at its height for the width where that follows the width (a text that wraps).
int leastHeightAt(const QWidget& column, int width) {
    const auto* box = qobject_cast<const QBoxLayout*>(column.layout());
    if (!box || box->direction() != QBoxLayout::TopToBottom) {
        return heightAt(column, width);
    }
    const QMargins margins = box->contentsMargins();
    const int inner = width - margins.left() - margins.right();
    int height = margins.top() + margins.bottom();
    int shown = 0;
    for (int index = 0; index < box->count(); ++index) {
        const QLayoutItem* item = box->itemAt(index);
        if (item->isEmpty()) {
            continue;
        }
        height += item->hasHeightForWidth() ? item->heightForWidth(inner)
                                            : item->minimumSize().height();
        ++shown;
    }
    return height + std::max(0, shown - 1) * std::max(0, box->spacing());
}

int columnHeightAt(const QWidget& column, int width, ColumnHeight height) {
    return height == ColumnHeight::asNeeded ? heightAt(column, width)
                                            : leastHeightAt(column, width);
}

void showBarWhenNeeded(QScrollArea& area, ColumnHeight height) {
    const QSize full = area.maximumViewportSize();
    const bool needed =
        columnHeightAt(*area.widget(), std::max(full.width(), 0), height) > full.height();
    area.setVerticalScrollBarPolicy(needed ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
}

// Lives as a child of the area it fits. Compares what it watches by address only: the area's
// own parts are gone by the time its children, this among them, hear their last events.
class ScrollColumnFit final : public QObject {
public:
    ScrollColumnFit(QScrollArea& area, ColumnHeight height)
        : QObject(&area), area_(area), column_(area.widget()), height_(height) {
        // Decided once shown: measuring a column nobody sees is wasted.
        area.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        area.installEventFilter(this);
        column_->installEventFilter(this);
        // A filling column is not resizable by the area, which would hold it to its hint's
        // height: it follows the viewport here.
        if (height == ColumnHeight::fillingArea) {
            area.setWidgetResizable(false);
            viewport_ = area.viewport();
            viewport_->installEventFilter(this);
        }
        if (area.isVisible()) {
            fitScrollColumn(area, height_);
        }
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type type = event->type();
        if (watched == column_ && type == QEvent::LayoutRequest && area_.isVisible()) {
            fitScrollColumn(area_, height_);
        } else if (watched == &area_ && type == QEvent::Show) {
            fitScrollColumn(area_, height_);
        } else if (watched == &area_ && type == QEvent::Resize && area_.isVisible()) {
            // The area sizes a resizable column to its new viewport itself, once.
            showBarWhenNeeded(area_, height_);
        } else if (watched == viewport_ && type == QEvent::Resize && area_.isVisible()) {
            fitScrollColumn(area_, height_);
        }
        return false;
    }

private:
    QScrollArea& area_;
    QWidget* column_;
    ColumnHeight height_;
    QWidget* viewport_ = nullptr;
};

} // namespace

void fitScrollColumn(QScrollArea& area, ColumnHeight height) {
    showBarWhenNeeded(area, height);
    QWidget* column = area.widget();
    const QSize shown = area.viewport()->size();
    const int width = std::max(shown.width(), column->minimumSizeHint().width());
    column->resize(width, std::max(shown.height(), columnHeightAt(*column, width, height)));
}

void keepScrollColumnFitted(QScrollArea& area, ColumnHeight height) {
    new ScrollColumnFit(area, height);
}

} // namespace kestrune
