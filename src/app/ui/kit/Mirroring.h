#pragma once

#include <QRectF>

class QPainter;
#include <Qt>

// What the kit paints by hand follows the layout direction as Qt's own widgets do: parts are laid
// out from the left, then placed through these, so that right to left the leading edge is the
// right one. Texts drawn in a rectangle need nothing more once the painter has the widget's
// direction, which it does not take from the widget by itself: it aligns them by it.
namespace kestrune {

// Where `rect`, laid out from the left of `bounds`, lies in `direction`: right to left, mirrored
// across `bounds`, as QStyle::visualRect places whole pixels.
QRectF visualRectF(Qt::LayoutDirection direction, const QRectF& bounds, const QRectF& rect);

// A disclosure control's arrow: down when open, else pointing the way the text reads.
Qt::ArrowType disclosureArrow(bool expanded, Qt::LayoutDirection direction);

// Right to left, turns what `painter` draws next over about `rect`'s upright middle line: a
// symbol that points the way the text reads (a row's chevron onwards). Call between the painter's
// save() and restore().
void mirrorSymbolIn(QPainter& painter, Qt::LayoutDirection direction, const QRectF& rect);

} // namespace kestrune
