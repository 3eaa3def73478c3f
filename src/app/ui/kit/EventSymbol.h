#pragma once

#include "app/platform/Icons.h"
#include "core/journal/Event.h"

#include <QColor>
#include <QPainterPath>
#include <QPointF>
#include <QRectF>

#include <vector>

class QPainter;

namespace kestrune {

// Draws an event's symbol centred in `rect`, about `size` pixels tall, in `colour`: the symbol
// its `symbol` names, except for the two Bluetooth activities, which the symbol font lacks a
// glyph for, so they get a stroked Bluetooth rune in a square of `size`.
void paintEventSymbol(QPainter& painter, const QRectF& rect, const Event& event,
                      const QColor& colour, qreal size, const Icons& icons = standardIcons());

// Whether the event is drawn with the stroked Bluetooth rune.
bool drawsBluetoothRune(const Event& event);
// Whether that rune is the switched-off one: a Bluetooth power record with the radio reported off.
bool drawsSwitchedOffRune(const Event& event);

// The rune's open polylines on a 24 × 24 grid whose y axis points down: one stroke for the normal
// rune; for the switched-off one the lower half, the diagonal bar and the cut upper part.
const std::vector<std::vector<QPointF>>& bluetoothGlyphPolylines(bool isOff);
// The polylines scaled to `rect` (x by width ÷ 24, y by height ÷ 24) and moved to its corner.
QPainterPath bluetoothGlyphPath(const QRectF& rect, bool isOff);

} // namespace kestrune
