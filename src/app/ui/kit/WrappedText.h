#pragma once

#include <QRectF>
#include <QSize>
#include <QString>

class QFont;
class QPainter;

namespace kestrune {

// Draws up to `lines` lines of `text` in the painter's font from the top of `rect`, wrapped at
// words; the last line is elided.
void drawWrappedText(QPainter& painter, const QRectF& rect, const QString& text, int lines);

// How a word-wrapping QLabel lays out and draws plain text, for widgets that paint it themselves.
inline constexpr int labelTextFlags = Qt::AlignLeading | Qt::AlignTop | Qt::TextWordWrap;

// The size of `text` laid out with labelTextFlags at `width`; at width 0, its width is the widest
// word. Empty text takes no room.
QSize labelTextSize(const QFont& font, const QString& text, int width);

// The width `text` would like: one line, but no wider than about 80 characters.
int naturalLabelWidth(const QFont& font, const QString& text);

} // namespace kestrune
