#include "app/ui/kit/CompactToolbarButton.h"

#include "app/ui/kit/Layer.h"
#include "app/ui/kit/Mirroring.h"
#include "app/ui/kit/Typography.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace kestrune {
namespace {

constexpr qreal cornerRadius = 5;
constexpr qreal horizontalInset = 10;
constexpr int buttonHeight = 28;
constexpr qreal labelSize = 11;

} // namespace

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
        update();
    }
}

qreal CompactToolbarButton::contentWidth() const {
    const qreal title = QFontMetricsF(font()).horizontalAdvance(text());
    if (symbol_.empty()) {
        return title;
    }
    return labelSize + (text().isEmpty() ? 0 : symbolSpacing_ + title);
}

QSize CompactToolbarButton::sizeHint() const {
    return QSize(static_cast<int>(std::ceil(contentWidth() + 2 * horizontalInset)), buttonHeight);
}

void CompactToolbarButton::paintEvent(QPaintEvent*) {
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
        qreal x = bounds.center().x() - contentWidth() / 2;
        if (!symbol_.empty()) {
            icons_.paint(layer, place(QRectF(x, 0, labelSize, bounds.height())), symbol_,
                         foreground, labelSize);
            x += labelSize + symbolSpacing_;
        }
        layer.setFont(font());
        layer.setPen(foreground);
        layer.drawText(place(QRectF(x, 0, bounds.right() - x, bounds.height())),
                       Qt::AlignLeft | Qt::AlignVCenter, text());
    });
}

} // namespace kestrune
