/*
 * Strokes a two-line focus ring on top of a control. The widget overload checks the focus and
 * looks up the colour scheme, then hands over to the overload that draws unconditionally.
 */
#include "app/ui/kit/FocusRing.h"

#include "app/ui/kit/Layer.h"
#include "app/ui/kit/Theme.h"

#include <QPainter>
#include <QWidget>

namespace kestrune {

void paintFocusRing(QPainter& painter, const QWidget& control, const QRectF& bounds,
                    qreal cornerRadius) {
    if (control.hasFocus()) {
        paintFocusRing(painter, bounds, cornerRadius, schemeOf(control));
    }
}

void paintFocusRing(QPainter& painter, const QRectF& bounds, qreal cornerRadius,
                    ColorScheme scheme) {
    constexpr qreal ring = 2;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // A caller may have lowered the opacity for its own drawing; restore() below brings that back.
    painter.setOpacity(1);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(Theme::accent.resolve(scheme), ring));
    painter.drawPath(borderInside(bounds, cornerRadius, ring));
    painter.setPen(QPen(Theme::canvas.resolve(scheme), 1));
    // The second line starts where the first ends: 2 px further in on each side, with the radius
    // reduced to match (6 becomes 4) and never below 0.
    painter.drawPath(borderInside(bounds.adjusted(ring, ring, -ring, -ring),
                                  std::max<qreal>(cornerRadius - ring, 0), 1));
    painter.restore();
}

} // namespace kestrune
