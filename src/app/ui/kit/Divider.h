#pragma once

#include "app/ui/kit/PaintBands.h"
#include "app/ui/kit/Theme.h"

#include <QFrame>
#include <QPainter>

namespace kestrune {

// A 1 px line between panes in the light separator colour, as the inspector's hairlines; a plain
// QFrame would draw it in the text colour.
class DividerLine final : public QFrame {
public:
    using QFrame::QFrame;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        // A translucent fill is blended row by row: a pane's height at once would be split
        // across Qt's painting threads.
        const QColor colour = withOpacity(palette().color(QPalette::Mid), 0.6);
        paintInBands(painter, rect(), [&] { painter.fillRect(rect(), colour); });
    }
};

// QFrame::HLine across, QFrame::VLine down.
inline QFrame* dividerLine(QFrame::Shape shape, QWidget* parent) {
    // Plain, as a frame is made: setting the shadow again would only recompute its style.
    auto* line = new DividerLine(parent);
    line->setFrameShape(shape);
    if (shape == QFrame::HLine) {
        line->setFixedHeight(1);
    } else {
        line->setFixedWidth(1);
    }
    return line;
}

} // namespace kestrune
