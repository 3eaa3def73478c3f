#pragma once

#include "app/platform/Icons.h"
#include "app/ui/kit/KitButton.h"
#include "app/ui/kit/Theme.h"

#include <string>

namespace kestrune {

// The caller's choice of colours and behaviour for one compact button.
struct CompactButtonStyle {
    Adaptive foreground; // label, hover tint and border
    Adaptive background; // fill
    bool dimsWhenDisabled;
    bool fillsWidth; // stretch to the width offered, label centred
};

struct CompactButtonLook {
    qreal hoverTintOpacity; // foreground over the fill
    qreal borderOpacity;    // foreground, 1 px inside the shape
    qreal brightness;       // added to every channel of the whole button
    qreal opacity;          // of the whole button

    bool operator==(const CompactButtonLook&) const = default;
};

// A disabled button shows no hover tint, yet its border still darkens under the pointer; it is
// faded only when the style says so.
CompactButtonLook compactButtonLook(ButtonState state, bool dimsWhenDisabled);

// The small tinted button of toolbars, sidebars, path actions and panels: symbol and title in
// 11 px semibold, 10 px of inset at the sides, 28 px tall, in a rounded rectangle of radius 5.
class CompactToolbarButton final : public KitButton {
    Q_OBJECT

public:
    // `symbol` is a symbol name drawn before the title; empty for a title alone.
    CompactToolbarButton(const QString& title, std::string symbol, CompactButtonStyle style,
                         QWidget* parent = nullptr, const Icons& icons = standardIcons());

    // For a button whose label follows a state: another symbol ("" for none) and fading rule.
    void setSymbol(std::string symbol);
    void setDimsWhenDisabled(bool dims);
    // Between the symbol and the title: 5 unless the button's label asks for another.
    void setSymbolSpacing(qreal spacing);
    qreal symbolSpacing() const { return symbolSpacing_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }
    // Where the symbol is drawn, for a symbol that moves on its own to repaint alone.
    QRect symbolRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    qreal contentWidth() const;
    // The title's advance, measured again only when the title or the font changes.
    qreal titleWidth() const;
    // The symbol's and the title's places, from the left; the reading direction mirrors them.
    QRectF symbolPlace() const;
    QRectF titlePlace() const;

    std::string symbol_;
    CompactButtonStyle style_;
    const Icons& icons_;
    qreal symbolSpacing_ = 5;
    mutable QString measuredTitle_;
    mutable QFont measuredFont_;
    mutable qreal measuredWidth_ = -1;
};

} // namespace kestrune
