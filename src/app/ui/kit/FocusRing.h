#pragma once

#include "app/platform/Appearance.h"

#include <QtGlobal>

class QPainter;
class QRectF;
class QWidget;

namespace kestrune {

// The ring a focused control of the kit draws over itself, inside `bounds`: a 2-px line in the
// accent colour with a 1-px line of the canvas inside it, so that it shows on a filled control
// as well as on the window around it. Draws nothing while `control` has no focus.
void paintFocusRing(QPainter& painter, const QWidget& control, const QRectF& bounds,
                    qreal cornerRadius);
// The same ring in `scheme`'s colours, drawn whatever has the focus: for the style, which knows
// the focus from its options.
void paintFocusRing(QPainter& painter, const QRectF& bounds, qreal cornerRadius,
                    ColorScheme scheme);

} // namespace kestrune
