/*
 * Keeps a button's hover flag, clickable area and focus ring in step with one rounded shape. Each
 * event first updates the flag, then goes to the base class, and a paint event ends with the ring
 * if the button has focus.
 */
#include "app/ui/kit/KitButton.h"

#include "app/ui/kit/FocusRing.h"
#include "app/ui/kit/Layer.h"

#include <QEvent>
#include <QPainter>

namespace kestrune {

KitButton::KitButton(qreal cornerRadius, QWidget* parent)
    : QAbstractButton(parent), cornerRadius_(cornerRadius) {}

QPainterPath KitButton::shape() const {
    return roundedRect(QRectF(rect()), cornerRadius_);
}

bool KitButton::hitButton(const QPoint& position) const {
    // Tests the pixel's centre, not its top left corner: with radius 4, pixel (0, 0) is tested at
    // (0.5, 0.5), about 4.95 from the arc's centre, and is outside.
    return shape().contains(QPointF(position) + QPointF(0.5, 0.5));
}

std::optional<bool> hoverAfter(const QEvent& event) {
    switch (event.type()) {
    case QEvent::Enter:
        return true;
    case QEvent::Leave:
    case QEvent::Hide:
        return false;
    default:
        return std::nullopt;
    }
}

bool KitButton::event(QEvent* event) {
    if (const auto hovered = hoverAfter(*event)) {
        setHovered(*hovered);
    }
    // For a paint event this runs paintEvent to its end, so the painter opened below draws on top.
    const bool handled = QAbstractButton::event(event);
    // Over whatever the button's own paintEvent drew.
    if (event->type() == QEvent::Paint && hasFocus()) {
        QPainter painter(this);
        paintFocusRing(painter, *this, QRectF(rect()), cornerRadius_);
    }
    return handled;
}

void KitButton::setHovered(bool hovered) {
    if (hovered != hovered_) {
        hovered_ = hovered;
        update();
    }
}

} // namespace kestrune
