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

// labelTextSize's height of one text at the widths layouts ask for. The text is measured once
// unwrapped, and that height serves at every width where no line wraps: one pass over a scrolling
// column asks for several widths (the area's, its full width, the column's natural one), and most
// texts of an inspector fit on a line at all of them.
class WrappedTextHeight {
public:
    int at(const QFont& font, const QString& text, int width);
    // After the font changed.
    void forget() { *this = {}; }

private:
    // The least width that takes every line unwrapped, and the height there; -1 until measured.
    int unwrappedWidth_ = -1;
    int unwrappedHeight_ = 0;
    // The last width at which the text wraps.
    int width_ = -1;
    int height_ = 0;
};

} // namespace kestrune
