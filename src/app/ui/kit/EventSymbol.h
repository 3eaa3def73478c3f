#pragma once

#include "app/platform/Icons.h"
#include "core/journal/Event.h"

#include <QColor>
#include <QRectF>

class QPainter;

namespace kestrune {

// Draws an event's symbol centred in `rect`, about `size` pixels tall, in `colour`: the symbol
// its `symbol` names, except for the two Bluetooth activities, which the symbol font lacks a
// glyph for, so they get a stroked Bluetooth rune in a square of `size`.
void paintEventSymbol(QPainter& painter, const QRectF& rect, const Event& event,
                      const QColor& colour, qreal size, const Icons& icons = standardIcons());

// Whether the event is drawn with the stroked Bluetooth rune.
bool drawsBluetoothRune(const Event& event);

} // namespace kestrune
