#include "app/ui/kit/WrappedText.h"

#include <QFontMetrics>
#include <QFontMetricsF>
#include <QWidget>
#include <QPainter>
#include <QTextLayout>

namespace kestrune {

QSize labelTextSize(const QFont& font, const QString& text, int width) {
    if (text.isEmpty()) {
        return {0, 0};
    }
    return QFontMetrics(font)
        .boundingRect(QRect(0, 0, std::max(width, 0), QWIDGETSIZE_MAX), labelTextFlags, text)
        .size();
}

int naturalLabelWidth(const QFont& font, const QString& text) {
    constexpr int characters = 80;
    const QFontMetrics metrics(font);
    return std::min(metrics.horizontalAdvance(text), characters * metrics.averageCharWidth());
}

int WrappedTextHeight::at(const QFont& font, const QString& text, int width) {
    if (unwrappedWidth_ < 0) {
        const QSize unwrapped = labelTextSize(font, text, QWIDGETSIZE_MAX);
        // A line wraps once its last glyph's overhang passes the edge, not only its advance.
        unwrappedWidth_ = unwrapped.width() + std::max(0, -QFontMetrics(font).minRightBearing());
        unwrappedHeight_ = unwrapped.height();
    }
    if (width >= unwrappedWidth_) {
        return unwrappedHeight_;
    }
    if (width != width_) {
        width_ = width;
        height_ = labelTextSize(font, text, width).height();
    }
    return height_;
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
        layout.beginLayout();
        QTextLine first = layout.createLine();
        if (!first.isValid()) {
            layout.endLayout();
            return;
        }
        first.setLineWidth(rect.width());
        layout.endLayout();
        painter.drawText(box, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                         rest.left(first.textLength()));
        rest = rest.mid(first.textLength());
    }
}

} // namespace kestrune
