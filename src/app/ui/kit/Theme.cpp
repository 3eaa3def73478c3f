/*
 * Turns the theme's light and dark colour pairs into concrete colours and into a whole application
 * palette. A widget resolves its colours through the application palette's window colour, while
 * palette() takes the scheme directly and so does not depend on a palette already in place.
 */
#include "app/ui/kit/Theme.h"

#include <QApplication>
#include <QWidget>

namespace kestrune {

QColor Adaptive::resolve(ColorScheme scheme) const {
    const std::uint32_t rgb = scheme == ColorScheme::dark ? dark : light;
    // Unpacks one byte per channel: 0x245BDB gives red 36, green 91, blue 219.
    return QColor::fromRgb((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
}

QColor Adaptive::resolve(const QWidget& widget) const {
    return resolve(schemeOf(widget));
}

ColorScheme schemeOf(const QPalette& palette) {
    // The theme's own canvases fall well to either side of the threshold: white has lightness 1.0,
    // 0x121623 about 0.1.
    return palette.color(QPalette::Window).lightnessF() < 0.5 ? ColorScheme::dark
                                                              : ColorScheme::light;
}

ColorScheme schemeOf(const QWidget&) {
    // The application's palette, never the widget's: a tinted pane's own window colour (or one
    // inherited from a tinted parent) would keep it in the appearance it was tinted for.
    return schemeOf(QApplication::palette());
}

QColor withOpacity(QColor colour, qreal opacity) {
    colour.setAlphaF(colour.alphaF() * opacity);
    return colour;
}

namespace Theme {

Adaptive sizeChange(std::optional<std::int64_t> delta) {
    if (!delta || *delta == 0) {
        return secondaryText;
    }
    return *delta > 0 ? activity : Adaptive{0xB42323, 0xFF9999};
}

QPalette palette(ColorScheme scheme) {
    const QColor canvasColour = canvas.resolve(scheme);
    const QColor text = sectionHeading.resolve(scheme);
    const QColor secondary = secondaryText.resolve(scheme);
    const QColor base = detailBackground.resolve(scheme);
    const QColor highlight = control.resolve(scheme);
    const bool dark = scheme == ColorScheme::dark;

    // A factor of 100 leaves a colour unchanged, and darker() below 100 lightens: on a dark canvas
    // darker(80) acts as lighter(125), which puts the mid tone between the canvas and its light
    // shade.
    QPalette result(text, canvasColour, canvasColour.lighter(dark ? 160 : 100),
                    canvasColour.darker(dark ? 100 : 160), canvasColour.darker(dark ? 80 : 120),
                    text, QColor(Qt::white), base, canvasColour);
    result.setColor(QPalette::Button, dark ? base : canvasColour.darker(104));
    result.setColor(QPalette::AlternateBase, dark ? canvasColour : QColor(0xF5F6F8));
    result.setColor(QPalette::Highlight, highlight);
    result.setColor(QPalette::HighlightedText, Qt::white);
    result.setColor(QPalette::PlaceholderText, secondary);
    result.setColor(QPalette::Link, accent.resolve(scheme));
    result.setColor(QPalette::ToolTipBase, base);
    result.setColor(QPalette::ToolTipText, text);
    // Must follow the constructor, which fills all colour groups alike; this overrides the
    // disabled group alone.
    for (const QPalette::ColorRole role :
         {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        result.setColor(QPalette::Disabled, role, secondary);
    }
    return result;
}

} // namespace Theme
} // namespace kestrune
