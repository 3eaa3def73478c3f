#include "app/ui/kit/ElidingLabel.h"

#include "app/ui/kit/ToolTips.h"
#include "app/ui/kit/WrappedText.h"

#include <algorithm>

namespace kestrune {

ElidingLabel::ElidingLabel(QWidget* parent, Qt::TextElideMode mode) : QLabel(parent), mode_(mode) {
    setTextFormat(Qt::PlainText);
}

void ElidingLabel::setFullText(const QString& text) {
    full_ = text;
    setPlainToolTip(*this, text);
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
    // Only what one line can hold is elided: a name from outside may be megabytes long. An
    // elision at the start or middle keeps the end, so both ends are kept then.
    const qsizetype fits = std::max(width(), 0) + 1;
    QString shown = full_;
    if (full_.size() > 2 * fits + 1) {
        QString tail = full_.right(fits);
        if (tail.front().isLowSurrogate()) {
            tail.remove(0, 1);
        }
        shown = mode_ == Qt::ElideRight  ? shownPart(full_, fits)
                : mode_ == Qt::ElideLeft ? QChar(0x2026) + tail
                                         : shownPart(full_, fits) + tail;
    }
    setText(fontMetrics().elidedText(shown, mode_, width()));
}

} // namespace kestrune
