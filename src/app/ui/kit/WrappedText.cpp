#include "app/ui/kit/WrappedText.h"

#include <QFontMetrics>
#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>
#include <QWidget>

#include <cmath>

namespace kestrune {

namespace {

// Lays `layout` out in lines `width` wide from the top; returns the size of the lines.
QSizeF layOutLines(QTextLayout& layout, int width, Qt::LayoutDirection direction) {
    QTextOption option(Qt::AlignLeading);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setTextDirection(direction);
    layout.setTextOption(option);
    const QFontMetricsF metrics(layout.font());
    qreal widest = 0;
    qreal top = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(std::max(width, 1));
        line.setPosition(QPointF(0, top));
        // Line by line as QPainter::drawText steps: the font's height, leading included.
        top += std::max(line.height(), metrics.height());
        widest = std::max(widest, line.naturalTextWidth());
    }
    layout.endLayout();
    return {widest, top};
}

// Lines break where the text does, as QPainter::drawText breaks them. The text is isolated
// (U+2068 … U+2069): a text from outside that begins with a right-to-left letter keeps its own
// direction without turning the line's, so it starts at the leading edge like every other, and
// bidirectional controls in it end with it.
QString shownLines(QString text) {
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    return QChar(0x2068) + text + QChar(0x2069);
}

constexpr QChar isolateStart(0x2068);

// How many isolates (U+2066 to U+2068) `text` opens and does not close (U+2069).
int openIsolates(const QString& text) {
    int open = 0;
    for (const QChar c : text) {
        if (c.unicode() >= 0x2066 && c.unicode() <= 0x2068) {
            ++open;
        } else if (c.unicode() == 0x2069 && open > 0) {
            --open;
        }
    }
    return open;
}

} // namespace

QSize labelTextSize(const QFont& font, const QString& text, int width) {
    if (text.isEmpty()) {
        return {0, 0};
    }
    QTextLayout layout(shownLines(text), font);
    const QSizeF size = layOutLines(layout, width, Qt::LeftToRight);
    return {static_cast<int>(std::ceil(size.width())), static_cast<int>(std::ceil(size.height()))};
}

void drawLabelText(QPainter& painter, const QRect& rect, const QString& text) {
    if (text.isEmpty()) {
        return;
    }
    QTextLayout layout(shownLines(text), painter.font(), painter.device());
    layOutLines(layout, rect.width(), painter.layoutDirection());
    layout.draw(&painter, rect.topLeft());
}

bool fitsAtWords(const QFont& font, const QString& text, int width) {
    return text.isEmpty() || QFontMetrics(font)
                                     .boundingRect(QRect(0, 0, std::max(width, 0), QWIDGETSIZE_MAX),
                                                   labelTextFlags, text)
                                     .width() <= width;
}

namespace {

// naturalLabelWidth's limit: about 80 characters.
int widestNatural(const QFontMetrics& metrics) {
    constexpr int characters = 80;
    return characters * metrics.averageCharWidth();
}

// The least width at which `unwrapped` (the text's size on one line) stays on one line: a line
// wraps once its last glyph's overhang passes the edge, not only its advance.
int unwrappedLineWidth(const QFontMetrics& metrics, QSize unwrapped) {
    return unwrapped.width() + std::max(0, -metrics.minRightBearing());
}

} // namespace

int naturalLabelWidth(const QFont& font, const QString& text) {
    const QFontMetrics metrics(font);
    const int widest = widestNatural(metrics);
    if (metrics.horizontalAdvance(text) >= widest) {
        return widest;
    }
    // Measured as it is drawn, isolated and letter-spaced, which the advance leaves out, with the
    // overhang past which a line wraps: at any less it would not stay on one line.
    return std::min(widest,
                    unwrappedLineWidth(metrics, labelTextSize(font, text, QWIDGETSIZE_MAX)));
}

void WrappedTextHeight::measure(const QFont& font, const QString& text) {
    if (unwrappedWidth_ >= 0 && text == text_ && font == font_) {
        return;
    }
    font_ = font;
    text_ = text;
    width_ = -1;
    const QFontMetrics metrics(font);
    const QSize unwrapped = labelTextSize(font, text, QWIDGETSIZE_MAX);
    unwrappedWidth_ = unwrappedLineWidth(metrics, unwrapped);
    unwrappedHeight_ = unwrapped.height();
    widest_ = widestNatural(metrics);
}

int WrappedTextHeight::at(const QFont& font, const QString& text, int width) {
    measure(font, text);
    if (width >= unwrappedWidth_) {
        return unwrappedHeight_;
    }
    if (width != width_) {
        width_ = width;
        height_ = labelTextSize(font, text, width).height();
    }
    return height_;
}

int WrappedTextHeight::naturalWidth(const QFont& font, const QString& text) {
    measure(font, text);
    return std::min(widest_, unwrappedWidth_);
}

void drawWrappedText(QPainter& painter, const QRectF& rect, const QString& text, int lines) {
    const QFontMetricsF metrics(painter.font());
    QString rest = text;
    for (int line = 0; line < lines && !rest.isEmpty(); ++line) {
        const QRectF box(rect.left(), rect.top() + line * metrics.height(), rect.width(),
                         metrics.height());
        if (line + 1 == lines) {
            painter.drawText(box, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                             metrics.elidedText(rest, Qt::ElideRight, rect.width()));
            return;
        }
        QTextLayout layout(rest, painter.font());
        // A word wider than the line breaks inside, so the line never runs past the rect.
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        QTextLine first = layout.createLine();
        if (!first.isValid()) {
            layout.endLayout();
            return;
        }
        first.setLineWidth(rect.width());
        layout.endLayout();
        const QString shown = rest.left(first.textLength());
        painter.drawText(box, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, shown);
        // Each line is drawn as a paragraph of its own: an isolated name broken here is isolated
        // again on the next line, so that its reordering controls still end with it.
        rest = QString(openIsolates(shown), isolateStart) + rest.mid(first.textLength());
    }
}

} // namespace kestrune
