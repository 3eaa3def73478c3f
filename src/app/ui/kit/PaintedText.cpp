/*
 * Measures and paints one wrapped paragraph, using the same resolved font for both so the height
 * given to the layout fits what is drawn. The size methods ask `height_`, which is told to forget
 * when the font or style changes; painting resolves the font and colour afresh each time.
 */
#include "app/ui/kit/PaintedText.h"

#include "app/ui/kit/AccessibleFactory.h"
#include "app/ui/kit/WrappedText.h"

#include <QAccessibleWidget>
#include <QEvent>
#include <QFontMetrics>
#include <QPainter>

namespace kestrune {
namespace {

// The text to assistive tools, as a label gives it.
class TextAccessible final : public QAccessibleWidget {
public:
    explicit TextAccessible(PaintedText& text)
        : QAccessibleWidget(&text, QAccessible::StaticText), text_(text) {}

    // Replaces the name only; descriptions, values and the rest still come from the base class.
    QString text(QAccessible::Text which) const override {
        return which == QAccessible::Name ? text_.text() : QAccessibleWidget::text(which);
    }

private:
    PaintedText& text_;
};

} // namespace

// `text_` keeps what `shownPart` returns, so `text()` and the accessible name give that rather
// than the argument.
PaintedText::PaintedText(const QString& text, const QFont& font, std::optional<Adaptive> colour,
                         QWidget* parent)
    : QWidget(parent), text_(shownPart(text)), font_(font), colour_(colour) {
    useAccessibleInterface<PaintedText, TextAccessible>();
}

QFont PaintedText::textFont() const {
    // What `font_` sets explicitly wins; what it leaves unset comes from the widget's own font, so
    // an inherited font change still has an effect.
    return font_.resolve(font());
}

QColor PaintedText::colour() const {
    return colour_ ? colour_->resolve(*this) : palette().color(QPalette::WindowText);
}

int PaintedText::heightForWidth(int width) const {
    return height_.at(textFont(), text_, width);
}

QSize PaintedText::sizeHint() const {
    const int width = height_.naturalWidth(textFont(), text_);
    return {width, heightForWidth(width)};
}

QSize PaintedText::minimumSizeHint() const {
    // A word wider than the room breaks, so any width will do; the height for a width comes from
    // heightForWidth.
    return {0, QFontMetrics(textFont()).height()};
}

bool PaintedText::event(QEvent* event) {
    switch (event->type()) {
    case QEvent::FontChange:
    case QEvent::StyleChange:
        // Forgotten before `updateGeometry`, so the layout's next questions are answered for the
        // new font.
        height_.forget();
        updateGeometry();
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

void PaintedText::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setFont(textFont());
    painter.setPen(colour());
    drawLabelText(painter, rect(), text_);
}

} // namespace kestrune
