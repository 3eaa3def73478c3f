/*
 * Strokes a line just inside the widget's edge and keeps the content column off it with margins of
 * the same width.
 */
#include "app/ui/kit/PanelFrame.h"

#include "app/ui/kit/KitStyle.h"
#include "app/ui/kit/Theme.h"

#include <QApplication>
#include <QPainter>
#include <QPen>
#include <QVBoxLayout>

namespace kestrune {

PanelFrame::PanelFrame(Qt::WindowFlags flags, QWidget* parent)
    : QWidget(parent, flags), content_(new QVBoxLayout(this)) {
    content_->setContentsMargins(lineWidth, lineWidth, lineWidth, lineWidth);
    content_->setSpacing(0);
}

void PanelFrame::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(QPen(controlBorder.resolve(schemeOf(QApplication::palette())), lineWidth));
    painter.setBrush(Qt::NoBrush);
    // A stroke lies half on each side of its path: at width 1, moving in by 0.5 keeps the line
    // inside the widget.
    const qreal half = lineWidth / 2.0;
    painter.drawRect(QRectF(rect()).adjusted(half, half, -half, -half));
}

} // namespace kestrune
