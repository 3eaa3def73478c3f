/*
 * Gives two buttons one look: one stands on the kit's own button, the other on QPushButton. Both
 * get their size from actionSize and their drawing from paintAction; these two must agree on font,
 * insets and symbol spacing, or the content no longer fits the button. Only ActionButton can carry
 * a symbol, while ActionPushButton tracks hovering and draws its focus ring itself.
 */
#include "app/ui/kit/ActionButton.h"

#include "app/ui/kit/FocusRing.h"
#include "app/ui/kit/Layer.h"
#include "app/ui/kit/Mirroring.h"
#include "app/ui/kit/Typography.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace kestrune {
namespace {

constexpr qreal cornerRadius = 6;
constexpr qreal horizontalInset = 10;
constexpr qreal verticalInset = 4;

constexpr qreal symbolSpacing = 6;

// A leading symbol as tall as the label's text.
qreal symbolSize(const QFont& font) {
    return QFontMetricsF(font).ascent();
}

QSize actionSize(const QFont& font, const QString& text, bool withSymbol = false) {
    const QFontMetricsF metrics(font);
    const qreal symbol = withSymbol ? symbolSize(font) + symbolSpacing : 0;
    // Rounded up so a fractional width is not cut: text 50.3 wide needs 70.3 and gets 71. A symbol
    // of size 12 adds 18, which makes 88.3 and gives 89.
    return QSize(
        static_cast<int>(std::ceil(symbol + metrics.horizontalAdvance(text) + 2 * horizontalInset)),
        static_cast<int>(std::ceil(metrics.height() + 2 * verticalInset)));
}

// Borrowed pointers for a single paint. `icons` alone decides whether a symbol is drawn, so when
// it is set `name` must be too.
struct Symbol {
    const std::string* name = nullptr;
    const Icons* icons = nullptr;
};

void paintAction(QWidget& button, ButtonState state, const QString& text, Symbol symbol = {}) {
    const ActionButtonLook look = actionButtonLook(state);
    QPainter painter(&button);
    paintLayer(painter, button, look.opacity, 0, [&](QPainter& layer) {
        layer.fillPath(roundedRect(QRectF(button.rect()), cornerRadius), look.fill.resolve(button));
        layer.setFont(button.font());
        layer.setPen(Qt::white);
        if (!symbol.icons) {
            layer.drawText(QRectF(button.rect()), Qt::AlignCenter, text);
            return;
        }
        // Symbol and title centred together.
        const qreal size = symbolSize(button.font());
        const qreal textWidth = QFontMetricsF(button.font()).horizontalAdvance(text);
        // In a button 100 wide, a symbol of 12 and text of 50 give left = 16; the text runs from
        // 34 to 84, which leaves 16 on the other side.
        const qreal left = (button.width() - size - symbolSpacing - textWidth) / 2;
        const QRectF symbolRect(left, (button.height() - size) / 2, size, size);
        const QRectF textRect(symbolRect.right() + symbolSpacing, 0, textWidth + 1,
                              button.height());
        // The symbol leads: right to left, it stands right of the title.
        const auto place = [&](const QRectF& part) {
            return visualRectF(button.layoutDirection(), QRectF(button.rect()), part);
        };
        symbol.icons->paint(layer, place(symbolRect), *symbol.name, Qt::white, size);
        layer.drawText(place(textRect), Qt::AlignLeft | Qt::AlignVCenter, text);
    });
}

} // namespace

ActionButtonLook actionButtonLook(ButtonState state) {
    Adaptive fill = Theme::actionBackground;
    // Pressed wins over hovered, and only hovering asks for an enabled button.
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

void ActionButton::setSymbol(std::string name, const Icons& icons) {
    symbol_ = std::move(name);
    // An empty name removes the symbol. Only the address of `icons` is kept, so the set must
    // outlive the button or the next setSymbol call.
    icons_ = symbol_.empty() ? nullptr : &icons;
    // The symbol changes the size hint, so the layout has to ask for it again; a repaint alone
    // would keep the old width.
    updateGeometry();
    update();
}

QSize ActionButton::sizeHint() const {
    return actionSize(font(), text(), icons_ != nullptr);
}

void ActionButton::paintEvent(QPaintEvent*) {
    paintAction(*this, state(), text(), {&symbol_, icons_});
}

ActionPushButton::ActionPushButton(const QString& title, QWidget* parent)
    : QPushButton(title, parent) {
    // Otherwise a dialog could make this button its default when it gets the focus.
    setAutoDefault(false);
    setFont(Typography::action());
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize ActionPushButton::sizeHint() const {
    return actionSize(font(), text());
}

bool ActionPushButton::event(QEvent* event) {
    // Repaints only when the hover state flips. The event goes on to QPushButton in either case,
    // as clicks and focus depend on it.
    if (const std::optional<bool> hovered = hoverAfter(*event); hovered && *hovered != hovered_) {
        hovered_ = *hovered;
        update();
    }
    return QPushButton::event(event);
}

void ActionPushButton::paintEvent(QPaintEvent*) {
    paintAction(*this, {isEnabled(), hovered_, isDown()}, text());
    // Opened after paintAction has closed its own painter, as a widget takes one at a time. The
    // ring lies outside that layer, so the look's opacity does not dim it.
    QPainter painter(this);
    paintFocusRing(painter, *this, QRectF(rect()), cornerRadius);
}

} // namespace kestrune
