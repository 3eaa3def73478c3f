#pragma once

#include <QFrame>

namespace kestrune {

// A plain 1 px line between panes: QFrame::HLine across, QFrame::VLine down.
inline QFrame* dividerLine(QFrame::Shape shape, QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFrameShape(shape);
    line->setFrameShadow(QFrame::Plain);
    if (shape == QFrame::HLine) {
        line->setFixedHeight(1);
    } else {
        line->setFixedWidth(1);
    }
    return line;
}

} // namespace kestrune
