/*
 * Shows one search result and turns mouse, menu and assistive input into calls of the two
 * callbacks it was built with. A press only reports through `clicked_`; the highlight changes when
 * setSelected is called, which repaints the row and tells assistive tools. The accessible object
 * holds no state of its own and reads the selection from the row.
 */
#include "app/ui/history/SearchResultRow.h"

#include "app/ui/kit/AccessibleFactory.h"
#include "app/ui/kit/CompactEventRow.h"
#include "app/ui/kit/Theme.h"

#include <QAccessibleWidget>
#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace kestrune {

namespace {

// The widget's own accessible object already offers actions; a row's only one is to open.
class ResultAccessible final : public QAccessibleWidget {
public:
    explicit ResultAccessible(SearchResultRow& row)
        : QAccessibleWidget(&row, QAccessible::Button), row_(row) {}

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.selectable = true;
        state.selected = row_.selected();
        return state;
    }

    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& name) override {
        if (name == pressAction()) {
            row_.open();
        }
    }

private:
    SearchResultRow& row_;
};

} // namespace

// Both callbacks are called without a check, so neither may be empty.
SearchResultRow::SearchResultRow(const Event& event, Date now, const icu::TimeZone& zone,
                                 std::function<void(bool open)> clicked,
                                 std::function<void(QPoint)> menu, QWidget* parent)
    : QWidget(parent), id_(event.id), clicked_(std::move(clicked)), menu_(std::move(menu)) {
    useAccessibleInterface<SearchResultRow, ResultAccessible>();
    setObjectName(QString::fromStdString(event.id));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 0, 4, 0);
    auto* row = new CompactEventRow(event, now, zone, this);
    // Mouse events pass through the inner row to this widget, whose handlers tell selecting from
    // opening.
    row->setAttribute(Qt::WA_TransparentForMouseEvents);
    layout->addWidget(row);
    // The row's own words: time, title and subtitle.
    setAccessibleName(row->accessibleName());
}

void SearchResultRow::setSelected(bool selected) {
    // An unchanged value causes no repaint and no announcement.
    if (selected_ == selected) {
        return;
    }
    selected_ = selected;
    update();
    // The event names the flags that changed, not their new values, so `selected` is set here on
    // deselection too.
    QAccessible::State changed;
    changed.selected = true;
    QAccessibleStateChangeEvent announced(this, changed);
    QAccessible::updateAccessibility(&announced);
}

void SearchResultRow::paintEvent(QPaintEvent*) {
    if (!selected_) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset centres the one-pixel outline on the edge pixels, so none of it is
    // clipped.
    const QRectF shape = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QColor fill = Theme::accent.resolve(*this);
    fill.setAlphaF(0.12);
    QColor stroke = Theme::accent.resolve(*this);
    stroke.setAlphaF(0.32);
    painter.setPen(QPen(stroke, 1));
    painter.setBrush(fill);
    painter.drawRoundedRect(shape, 5, 5);
}

void SearchResultRow::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        clicked_(false);
    }
}

// Qt delivers a press before the double click, so `clicked_(false)` has already run when this
// calls `clicked_(true)`.
void SearchResultRow::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        clicked_(true);
    }
}

void SearchResultRow::contextMenuEvent(QContextMenuEvent* event) {
    menu_(event->globalPos());
}

} // namespace kestrune
