/*
 * Shows a row of checkable buttons on a rounded track, with a button group that keeps at most one
 * of them checked. The control paints only the track, and each segment paints its own fill, title
 * and focus ring over it as a child widget. The group's button list also serves as the index by
 * which segments are looked up and counted, so nothing else records them.
 */
#include "app/ui/kit/SegmentedControl.h"

#include "app/ui/kit/FocusRing.h"
#include "app/ui/kit/KitStyle.h"
#include "app/ui/kit/Layer.h"
#include "app/ui/kit/Theme.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QPainter>

namespace kestrune {
namespace {

constexpr qreal trackRadius = 6;
constexpr qreal segmentRadius = 5;
// Keeps the segments off the track's edge; as children they are painted over it and would hide its
// outline.
constexpr int inset = 2;

class Segment final : public QAbstractButton {
public:
    Segment(const QString& title, QWidget* parent) : QAbstractButton(parent) {
        setText(title);
        setCheckable(true);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        // Tab reaches a segment, but a mouse click leaves the focus where it was.
        setFocusPolicy(Qt::TabFocus);
    }

    // The title is centred, so the extra space is split: 8 pixels at each side and 2 above and
    // below. A title 40 pixels wide asks for 56.
    QSize sizeHint() const override {
        return {fontMetrics().horizontalAdvance(text()) + 16, fontMetrics().height() + 4};
    }
    // A segment's title is never cut: a narrow row makes room elsewhere.
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor ink = palette().color(QPalette::WindowText);
        // Checked is tested before down, so pressing the chosen segment doesn't change its fill.
        if (isChecked()) {
            const bool dark = schemeOf(*this) == ColorScheme::dark;
            const QRectF bounds(rect());
            painter.fillPath(roundedRect(bounds, segmentRadius),
                             dark ? withOpacity(ink, 0.24) : palette().color(QPalette::Base));
            // The raised fill alone hardly differs from the track: the edge tells the choice.
            painter.setPen(QPen(controlBorder.resolve(schemeOf(*this)), 1));
            painter.drawPath(borderInside(bounds, segmentRadius, 1));
        } else if (isDown()) {
            painter.fillPath(roundedRect(QRectF(rect()), segmentRadius), withOpacity(ink, 0.08));
        }
        painter.setPen(isEnabled() ? ink : withOpacity(ink, 0.45));
        painter.setFont(font());
        painter.drawText(rect(), Qt::AlignCenter, text());
        paintFocusRing(painter, *this, QRectF(rect()), segmentRadius);
    }
};

} // namespace

SegmentedControl::SegmentedControl(QWidget* parent)
    : QWidget(parent), row_(new QHBoxLayout(this)), group_(new QButtonGroup(this)) {
    row_->setContentsMargins(inset, inset, inset, inset);
    row_->setSpacing(0);
    group_->setExclusive(true);
}

// Nothing is checked here: until a segment is checked by the caller or a click, the control shows
// no choice.
QAbstractButton* SegmentedControl::addSegment(const QString& title) {
    auto* segment = new Segment(title, this);
    segment->setFont(font());
    group_->addButton(segment);
    row_->addWidget(segment, 1);
    return segment;
}

QAbstractButton* SegmentedControl::segment(int index) const {
    const QList<QAbstractButton*> buttons = group_->buttons();
    // An index outside the list gives null: with three segments, both -1 and 3 do.
    return index >= 0 && index < buttons.size() ? buttons.at(index) : nullptr;
}

int SegmentedControl::segmentCount() const {
    return static_cast<int>(group_->buttons().size());
}

void SegmentedControl::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor ink = palette().color(QPalette::WindowText);
    const QRectF bounds(rect());
    painter.fillPath(roundedRect(bounds, trackRadius), withOpacity(ink, 0.07));
    painter.setPen(QPen(withOpacity(ink, 0.14), 1));
    painter.drawPath(borderInside(bounds, trackRadius, 1));
}

} // namespace kestrune
