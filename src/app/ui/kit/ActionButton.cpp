#include "app/ui/kit/ActionButton.h"

#include "app/ui/kit/Layer.h"
#include "app/ui/kit/Typography.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace kestrune {
namespace {

constexpr qreal cornerRadius = 6;
constexpr qreal horizontalInset = 10;
constexpr qreal verticalInset = 4;

QSize actionSize(const QFont& font, const QString& text) {
    const QFontMetricsF metrics(font);
    return QSize(static_cast<int>(std::ceil(metrics.horizontalAdvance(text) + 2 * horizontalInset)),
                 static_cast<int>(std::ceil(metrics.height() + 2 * verticalInset)));
}

void paintAction(QWidget& button, ButtonState state, const QString& text) {
    const ActionButtonLook look = actionButtonLook(state);
    QPainter painter(&button);
    paintLayer(painter, button, look.opacity, 0, [&](QPainter& layer) {
        layer.fillPath(roundedRect(QRectF(button.rect()), cornerRadius), look.fill.resolve(button));
        layer.setFont(button.font());
        layer.setPen(Qt::white);
        layer.drawText(QRectF(button.rect()), Qt::AlignCenter, text);
    });
}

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
    return actionSize(font(), text());
}

void ActionButton::paintEvent(QPaintEvent*) {
    paintAction(*this, state(), text());
}

ActionPushButton::ActionPushButton(const QString& title, QWidget* parent)
    : QPushButton(title, parent) {
    setAutoDefault(false);
    setFont(Typography::action());
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize ActionPushButton::sizeHint() const {
    return actionSize(font(), text());
}

bool ActionPushButton::event(QEvent* event) {
    if (const std::optional<bool> hovered = hoverAfter(*event); hovered && *hovered != hovered_) {
        hovered_ = *hovered;
        update();
    }
    return QPushButton::event(event);
}

void ActionPushButton::paintEvent(QPaintEvent*) {
    paintAction(*this, {isEnabled(), hovered_, isDown()}, text());
}

} // namespace kestrune
