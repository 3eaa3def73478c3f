#include "app/ui/kit/KitStyle.h"

#include "app/ui/kit/FocusRing.h"
#include "app/ui/kit/KeptScrollBar.h"

#include <QApplication>
#include <QPainter>
#include <QStyleFactory>
#include <QStyleOption>

namespace kestrune {
namespace {

// Fusion's own rounding of fields and buttons.
constexpr qreal cornerRadius = 2;

QColor borderColour(const QStyleOption& option) {
    const QColor border = controlBorder.resolve(schemeOf(QApplication::palette()));
    return option.state & QStyle::State_Enabled ? border : withOpacity(border, 0.6);
}

// Draws `shape`'s outline in the border colour over what Fusion drew, on the pixel grid it uses.
template <typename Shape> void outline(QPainter& painter, const QStyleOption& option, Shape shape) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(borderColour(option), 1));
    shape(QRectF(option.rect).adjusted(0.5, 0.5, -0.5, -0.5));
    painter.restore();
}

bool focused(const QStyleOption& option) {
    return (option.state & QStyle::State_HasFocus) != 0;
}

// The kit's focus ring round `option`'s rectangle, where Fusion's faint highlight would be.
void focusRing(QPainter& painter, const QStyleOption& option) {
    paintFocusRing(painter, QRectF(option.rect), cornerRadius + 1,
                   schemeOf(QApplication::palette()));
}

// A flat button shows no panel until it is pressed.
bool flatAtRest(const QStyleOption& option) {
    const auto* button = qstyleoption_cast<const QStyleOptionButton*>(&option);
    return button && (button->features & QStyleOptionButton::Flat) &&
           !(option.state & (QStyle::State_Sunken | QStyle::State_On));
}

} // namespace

KitStyle::KitStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

void KitStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option,
                             QPainter* painter, const QWidget* widget) const {
    if (element == PE_FrameFocusRect && option && painter) {
        focusRing(*painter, *option);
        return;
    }
    QProxyStyle::drawPrimitive(element, option, painter, widget);
    if (!option || !painter) {
        return;
    }
    switch (element) {
    case PE_IndicatorCheckBox:
        outline(*painter, *option, [&](QRectF box) { painter->drawRect(box); });
        break;
    case PE_IndicatorRadioButton:
        outline(*painter, *option, [&](QRectF box) { painter->drawEllipse(box); });
        break;
    case PE_FrameLineEdit:
        if (focused(*option)) {
            focusRing(*painter, *option);
        } else {
            outline(*painter, *option,
                    [&](QRectF box) { painter->drawRoundedRect(box, cornerRadius, cornerRadius); });
        }
        break;
    case PE_PanelButtonCommand:
        if (focused(*option)) {
            focusRing(*painter, *option);
        } else if (!flatAtRest(*option)) {
            outline(*painter, *option, [&](QRectF box) {
                // Fusion leaves a pixel for the shadow at the top.
                painter->drawRoundedRect(box.adjusted(0, 1, -1, 0), cornerRadius, cornerRadius);
            });
        }
        break;
    default:
        break;
    }
}

void KitStyle::paintScrollBarHandle(const QStyleOptionSlider& bar, QPainter& painter,
                                    const QRect& handle) const {
    if (bar.maximum <= bar.minimum || !(bar.state & State_Enabled)) {
        return; // A bar with nothing to scroll shows none.
    }
    // Fusion shades the handle from the button colour, which in the dark appearance is the
    // groove's own: the handle has to be told from its groove to be found at all.
    if (handle.isValid()) {
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setPen(Qt::NoPen);
        painter.setBrush(borderColour(bar));
        painter.drawRoundedRect(QRectF(handle).adjusted(2, 2, -2, -2), 3, 3);
        painter.restore();
    }
}

void KitStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                                  QPainter* painter, const QWidget* widget) const {
    const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option);
    if (control != CC_ScrollBar || !bar || !painter) {
        QProxyStyle::drawComplexControl(control, option, painter, widget);
    } else {
        // A bar is as tall as its list, and repainted with it at each change of the list.
        const QRect handle = subControlRect(CC_ScrollBar, bar, SC_ScrollBarSlider, widget);
        paintKeptScrollBar(*painter, *bar, widget, handle, [&](QPainter& onto) {
            QProxyStyle::drawComplexControl(control, option, &onto, widget);
            paintScrollBarHandle(*bar, onto, handle);
        });
    }
    if (control == CC_SpinBox && option && painter && !focused(*option)) {
        outline(*painter, *option, [&](QRectF box) {
            painter->drawRoundedRect(box.adjusted(0, 0, -1, -1), cornerRadius, cornerRadius);
        });
    }
    if ((control == CC_SpinBox || control == CC_ComboBox) && option && painter &&
        focused(*option)) {
        focusRing(*painter, *option);
    }
}

} // namespace kestrune
