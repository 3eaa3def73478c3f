#pragma once

#include <QFont>
#include <QRectF>
#include <QSize>
#include <QString>

class QPainter;

#include <cstddef>
#include <string>

namespace kestrune {

// The most characters (UTF-16 units) of one text that the kit lays out, measures or draws: a text
// from outside can be megabytes long, and shaping it whole would hold the window for seconds at
// every layout and paint. Far more than any column shows.
inline constexpr qsizetype maximumShownCharacters = 10'000;

// `text` cut after `characters` UTF-16 units, never inside a surrogate pair, with "…" after the
// cut; `text` itself when it is not longer.
QString shownPart(const QString& text, qsizetype characters = maximumShownCharacters);
// The same for UTF-8 bytes, cut at a character boundary after at most three bytes per unit: what
// is converted to a QString is bounded too.
std::string shownPartUtf8(std::string text, qsizetype characters = maximumShownCharacters);

// `text` as the kit draws it: each bidirectional control (U+202A–U+202E, U+2066–U+2069) as its
// visible mark ("⟨RLO⟩"), so that a name from outside never reads as another; only an isolate
// free of controls inside (U+2068 … U+2069, what `isolated` wraps a name in) stays one.
QString withVisibleControls(const QString& text);

// How far below the font's descent its glyphs may reach (DejaVu Sans's underscore sits below it),
// with the half pixel a baseline moves when glyphs are drawn on whole pixels: the room a text's
// box keeps under its last line, so that no glyph is cut.
qreal depthBelowDescent(const QFont& font);
// The height of `lines` lines of `font` as the kit draws them: each line the font's height, and
// under the last one depthBelowDescent. Zero for no lines.
qreal linesHeight(const QFont& font, int lines);

// The first lines of `text` in `font` wrapped at `width`, at words and inside a word wider than
// the line: how many, at most `limit`, where the last of them ends (a UTF-16 index into `text`),
// and whether text follows past them.
struct WrappedLines {
    int count = 0;
    qsizetype end = 0;
    bool more = false;
};
WrappedLines wrappedLines(const QString& text, const QFont& font, int width, int limit);

// Draws up to `lines` lines of `text` in the painter's font from the top of `rect`, wrapped at
// words (inside a word wider than the rect); the last line is elided. Only the part of `text`
// that can fit is laid out, so its cost does not grow with the text beyond that. Nothing is
// clipped to the lines: a glyph reaching below them, or a line taller than the painter's font
// (a character from a fallback font), is drawn whole, into the room linesHeight keeps. Lines
// start at the painter's leading edge: right to left, at the rectangle's right.
void drawWrappedText(QPainter& painter, const QRectF& rect, const QString& text, int lines);

// How a word-wrapping QLabel lays out and draws plain text, for widgets that paint it themselves.
inline constexpr int labelTextFlags = Qt::AlignLeading | Qt::AlignTop | Qt::TextWordWrap;

// The size of plain `text` wrapped at `width` as drawLabelText draws it: at words, and inside a
// word only where the word alone is wider than the line, so no text runs past its width; the
// height keeps depthBelowDescent under the last line. Empty text takes no room. These functions
// take the text's shownPart only.
QSize labelTextSize(const QFont& font, const QString& text, int width);
// Draws plain `text` so, from the top leading corner of `rect`, in the painter's font and pen.
void drawLabelText(QPainter& painter, const QRect& rect, const QString& text);
// Whether `text` wraps at `width` without breaking inside a word, as a word-wrapping QLabel
// needs to show it whole.
bool fitsAtWords(const QFont& font, const QString& text, int width);

// The width `text` would like: one line as drawLabelText draws it, but no wider than about 80
// characters.
int naturalLabelWidth(const QFont& font, const QString& text);

// labelTextSize's height of one text at the widths layouts ask for. The text is measured once
// unwrapped, and that height serves at every width where no line wraps: one pass over a scrolling
// column asks for several widths (the area's, its full width, the column's natural one), and most
// texts of an inspector fit on a line at all of them. The same measure gives the text's
// naturalLabelWidth, which layouts ask for as often. A text or font other than the last measured
// is measured afresh.
class WrappedTextHeight {
public:
    int at(const QFont& font, const QString& text, int width);
    // naturalLabelWidth(font, text).
    int naturalWidth(const QFont& font, const QString& text);
    // After the font changed.
    void forget() { *this = {}; }

private:
    void measure(const QFont& font, const QString& text);

    QFont font_;
    QString text_;
    // The least width that takes every line unwrapped, and the height there; -1 until measured.
    int unwrappedWidth_ = -1;
    int unwrappedHeight_ = 0;
    // naturalLabelWidth's limit for the font.
    int widest_ = 0;
    // The last width at which the text wraps.
    int width_ = -1;
    int height_ = 0;
};

} // namespace kestrune
