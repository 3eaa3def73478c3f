#include "app/ui/kit/WrappedText.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

namespace kestrune {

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
