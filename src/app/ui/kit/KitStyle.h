#pragma once

#include "app/ui/kit/Theme.h"

#include <QProxyStyle>

class QStyleOptionSlider;

namespace kestrune {

// The edge of a check box, field or button: 3:1 or more against every background of the theme.
inline constexpr Adaptive controlBorder{0x7D828C, 0x7A8299};

// The style every window is drawn in: Fusion, with the edges of check boxes, radio buttons, text
// fields, spin boxes and push buttons, and the handles of scroll bars, in controlBorder. Fusion
// derives those from the window colour, which leaves them nearly invisible on the theme's canvas
// in either appearance; a control must stand out 3:1 from what it is drawn on. Focus shows as the
// kit's focus ring (FocusRing.h) wherever Fusion would draw its faint highlight.
class KitStyle final : public QProxyStyle {
    Q_OBJECT

public:
    KitStyle();

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                            QPainter* painter, const QWidget* widget = nullptr) const override;

private:
    void paintScrollBarHandle(const QStyleOptionSlider& bar, QPainter& painter,
                              const QRect& handle) const;
};

} // namespace kestrune
