/*
 * Paints a tinted button whose symbol and title are centred as one block. A free function maps the
 * button's state to opacities and brightness, which painting applies to the whole button as a
 * layer. The size hint and both places rest on the same content width, so what is asked for
 * matches what is drawn. Places are worked out from left to right and mirrored only at the point
 * of use.
 */
#include "app/ui/kit/CompactToolbarButton.h"

#include "app/ui/kit/Layer.h"
#include "app/ui/kit/Mirroring.h"
#include "app/ui/kit/Typography.h"

#include <QFontMetricsF>
#include <QPaintEvent>
#include <QPainter>

#include <cmath>

namespace kestrune {
namespace {

constexpr qreal cornerRadius = 5;
constexpr qreal horizontalInset = 10;
constexpr int buttonHeight = 28;
constexpr qreal labelSize = 11;

} // namespace

// An enabled button pressed under the pointer gets 0.07, 0.4, -0.06 and 1.0; a disabled, dimming
// one that is merely hovered gets 0, 0.4, 0 and 0.45.
CompactButtonLook compactButtonLook(ButtonState state, bool dimsWhenDisabled) {
    return {
        .hoverTintOpacity = state.hovered && state.enabled ? 0.07 : 0.0,
        .borderOpacity = state.pressed || state.hovered ? 0.4 : 0.2,
        .brightness = state.pressed ? -0.06 : 0.0,
        .opacity = !state.enabled && dimsWhenDisabled ? 0.45 : 1.0,
    };
}

CompactToolbarButton::CompactToolbarButton(const QString& title, std::string symbol,
                                           CompactButtonStyle style, QWidget* parent,
                                           const Icons& icons)
    : KitButton(cornerRadius, parent), symbol_(std::move(symbol)), style_(style), icons_(icons) {
    setText(title);
    setFont(Typography::font(labelSize, QFont::DemiBold));
    setFixedHeight(buttonHeight);
    setSizePolicy(style_.fillsWidth ? QSizePolicy::Expanding : QSizePolicy::Fixed,
                  QSizePolicy::Fixed);
}

void CompactToolbarButton::setSymbol(std::string symbol) {
    if (symbol != symbol_) {
        symbol_ = std::move(symbol);
        // Going between no symbol and some symbol changes the width; swapping one symbol for
        // another does not.
        updateGeometry();
        update();
    }
}

void CompactToolbarButton::setSymbolSpacing(qreal spacing) {
    if (spacing != symbolSpacing_) {
        symbolSpacing_ = spacing;
        updateGeometry();
        update();
    }
}

void CompactToolbarButton::setDimsWhenDisabled(bool dims) {
    if (dims != style_.dimsWhenDisabled) {
        style_.dimsWhenDisabled = dims;
        // Fading leaves the size alone, so a repaint is enough.
        update();
    }
}

qreal CompactToolbarButton::titleWidth() const {
    // Measuring shapes the text: a ring turning in the symbol's place repaints many times a
    // second.
    if (measuredWidth_ < 0 || measuredTitle_ != text() || measuredFont_ != font()) {
        measuredTitle_ = text();
        measuredFont_ = font();
        measuredWidth_ = QFontMetricsF(measuredFont_).horizontalAdvance(measuredTitle_);
    }
    return measuredWidth_;
}

qreal CompactToolbarButton::contentWidth() const {
    const qreal title = titleWidth();
    if (symbol_.empty()) {
        return title;
    }
    // A symbol counts as wide as the label size, and the spacing only applies when a title
    // follows. A title of 40 gives 11 + 5 + 40 = 56, and a size hint of 76 with the insets.
    return labelSize + (text().isEmpty() ? 0 : symbolSpacing_ + title);
}

QSize CompactToolbarButton::sizeHint() const {
    return QSize(static_cast<int>(std::ceil(contentWidth() + 2 * horizontalInset)), buttonHeight);
}

QRectF CompactToolbarButton::symbolPlace() const {
    // In a button 100 wide with content of 56, the symbol takes 22 to 33 and the title starts at
    // 38.
    const qreal x = width() / 2.0 - contentWidth() / 2;
    return {x, 0, symbol_.empty() ? 0 : labelSize, static_cast<qreal>(height())};
}

QRectF CompactToolbarButton::titlePlace() const {
    const QRectF symbol = symbolPlace();
    const qreal x = symbol_.empty() ? symbol.x() : symbol.right() + symbolSpacing_;
    // Runs on to the button's edge instead of ending at the measured width, so rounding cannot cut
    // off the last letter.
    return {x, 0, width() - x, static_cast<qreal>(height())};
}

QRect CompactToolbarButton::symbolRect() const {
    // Drawn centred on its place, a little wider than the label size: a symbol's em box is
    // 1.2 times it, and a turning ring takes 14 px.
    constexpr qreal halfWidth = 7.5;
    const QRectF place = visualRectF(layoutDirection(), QRectF(rect()), symbolPlace());
    // A symbol at 22 to 33 gives 20 to 35, still short of a title at 38, so repainting this area
    // leaves the title alone. That holds only while the spacing exceeds the 2 px of overhang plus
    // rounding.
    return QRectF(place.center().x() - halfWidth, 0, 2 * halfWidth, height()).toAlignedRect() &
           rect();
}

void CompactToolbarButton::paintEvent(QPaintEvent* event) {
    const CompactButtonLook look = compactButtonLook(state(), style_.dimsWhenDisabled);
    const QColor foreground = style_.foreground.resolve(*this);
    QPainter painter(this);
    paintLayer(painter, *this, look.opacity, look.brightness, [&](QPainter& layer) {
        const QRectF bounds(rect());
        layer.fillPath(shape(), style_.background.resolve(*this));
        layer.fillPath(shape(), withOpacity(foreground, look.hoverTintOpacity));
        layer.setPen(QPen(withOpacity(foreground, look.borderOpacity), 1));
        layer.drawPath(borderInside(bounds, cornerRadius, 1));

        // The label, centred as a whole: symbol, then title, in the reading direction.
        const auto place = [&](const QRectF& part) {
            return visualRectF(layoutDirection(), bounds, part);
        };
        if (!symbol_.empty()) {
            icons_.paint(layer, place(symbolPlace()), symbol_, foreground, labelSize);
        }
        const QRectF title = place(titlePlace());
        // A repaint of the symbol alone leaves the title as it is, unshaped.
        if (title.toAlignedRect().intersects(event->rect())) {
            layer.setFont(font());
            layer.setPen(foreground);
            layer.drawText(title, Qt::AlignLeft | Qt::AlignVCenter, text());
        }
    });
}

} // namespace kestrune
