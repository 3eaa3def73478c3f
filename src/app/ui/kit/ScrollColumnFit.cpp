#include "app/ui/kit/ScrollColumnFit.h"

#include <QEvent>
#include <QScrollArea>

#include <algorithm>

namespace kestrune {
namespace {

int heightAt(const QWidget& column, int width) {
    const int height = column.heightForWidth(width);
    return height >= 0 ? height : column.sizeHint().height();
}

void showBarWhenNeeded(QScrollArea& area) {
    const QSize full = area.maximumViewportSize();
    const bool needed = heightAt(*area.widget(), std::max(full.width(), 0)) > full.height();
    area.setVerticalScrollBarPolicy(needed ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
}

// Lives as a child of the area it fits. Compares what it watches by address only: the area's
// own parts are gone by the time its children, this among them, hear their last events.
class ScrollColumnFit final : public QObject {
public:
    explicit ScrollColumnFit(QScrollArea& area)
        : QObject(&area), area_(area), column_(area.widget()) {
        // Decided once shown: measuring a column nobody sees is wasted.
        area.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        area.installEventFilter(this);
        column_->installEventFilter(this);
        if (area.isVisible()) {
            fitScrollColumn(area);
        }
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type type = event->type();
        if (watched == column_ && type == QEvent::LayoutRequest && area_.isVisible()) {
            fitScrollColumn(area_);
        } else if (watched == &area_ && type == QEvent::Show) {
            fitScrollColumn(area_);
        } else if (watched == &area_ && type == QEvent::Resize && area_.isVisible()) {
            // The area sizes the column to its new viewport itself, once.
            showBarWhenNeeded(area_);
        }
        return false;
    }

private:
    QScrollArea& area_;
    QWidget* column_;
};

} // namespace

void fitScrollColumn(QScrollArea& area) {
    showBarWhenNeeded(area);
    QWidget* column = area.widget();
    const QSize shown = area.viewport()->size();
    const int width = std::max(shown.width(), column->minimumSizeHint().width());
    column->resize(width, std::max(shown.height(), heightAt(*column, width)));
}

void keepScrollColumnFitted(QScrollArea& area) {
    new ScrollColumnFit(area);
}

} // namespace kestrune
