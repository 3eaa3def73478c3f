#include "app/ui/kit/ElidingLabel.h"

#include "app/ui/kit/ToolTips.h"

namespace kestrune {

ElidingLabel::ElidingLabel(QWidget* parent, Qt::TextElideMode mode) : QLabel(parent), mode_(mode) {
    setTextFormat(Qt::PlainText);
}

void ElidingLabel::setFullText(const QString& text) {
    full_ = text;
    setToolTip(plainToolTip(text));
    elide();
}

QSize ElidingLabel::minimumSizeHint() const {
    return {0, QLabel::minimumSizeHint().height()};
}

void ElidingLabel::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    elide();
}

void ElidingLabel::elide() {
    setText(fontMetrics().elidedText(full_, mode_, width()));
}

} // namespace kestrune
