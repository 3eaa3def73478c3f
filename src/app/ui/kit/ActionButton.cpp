#include "app/ui/kit/ActionButton.h"

#include "app/ui/kit/Layer.h"
#include "app/ui/kit/Typography.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace kestrune {
namespace {

constexpr qreal cornerRadius = 4;
constexpr qreal horizontalInset = 10;
constexpr qreal verticalInset = 4;

} // namespace

ActionButtonLook actionButtonLook(ButtonState state) {
    Adaptive fill = Theme::actionBackground;
    if (state.pressed) {
        fill = Theme::actionPressed;
    } else if (state.hovered && state.enabled) {
        fill = Theme::actionHover;
    }
    return {fill, state.enabled ? 1.0 : 0.45};
}

ActionButton::ActionButton(const QString& title, QWidget* parent)
    : KitButton(cornerRadius, parent) {
    setText(title);
    setFont(Typography::action());
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize ActionButton::sizeHint() const {
    const QFontMetricsF metrics(font());
    return QSize(
        static_cast<int>(std::ceil(metrics.horizontalAdvance(text()) + 2 * horizontalInset)),
        static_cast<int>(std::ceil(metrics.height() + 2 * verticalInset)));
}

void ActionButton::paintEvent(QPaintEvent*) {
    const ActionButtonLook look = actionButtonLook(state());
    QPainter painter(this);
    paintLayer(painter, *this, look.opacity, 0, [&](QPainter& layer) {
        layer.fillPath(shape(), look.fill.resolve(*this));
        layer.setFont(font());
        layer.setPen(Qt::white);
        layer.drawText(QRectF(rect()), Qt::AlignCenter, text());
    });
}

} // namespace kestrune
