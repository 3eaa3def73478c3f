/*
 * Builds fonts from pixel sizes and stores the list text scale as a dynamic property on widgets.
 * Readers look the scale up through their parents, so setting it once on a container reaches
 * everything inside.
 */
#include "app/ui/kit/Typography.h"

#include "app/platform/ScreenUnits.h"

#include <QVariant>
#include <QWidget>

namespace kestrune {
namespace {

const char* const listingTextScaleProperty = "listingTextScale";

} // namespace

namespace Typography {

QFont font(qreal pixels, QFont::Weight weight) {
    QFont result;
    setFontPixelSize(result, pixels);
    result.setWeight(weight);
    return result;
}

QFont action() {
    return font(13);
}
QFont secondary() {
    return font(13);
}
QFont body() {
    return font(13);
}
QFont heading() {
    return font(13, QFont::DemiBold);
}
QFont sheetTitle() {
    return font(20, QFont::DemiBold);
}

qreal listingTextScale(const QWidget* widget) {
    // The nearest ancestor wins, starting with the widget itself: under a window at 1.2, a pane at
    // 1.5 gives its children 1.5. A null widget gives 1.0.
    for (; widget; widget = widget->parentWidget()) {
        const QVariant scale = widget->property(listingTextScaleProperty);
        if (scale.isValid()) {
            return scale.toDouble();
        }
    }
    return 1.0;
}

void setListingTextScale(QWidget& widget, qreal scale) {
    widget.setProperty(listingTextScaleProperty, scale);
}

} // namespace Typography

QFont tracked(QFont font, qreal tracking) {
    font.setLetterSpacing(QFont::AbsoluteSpacing, tracking);
    return font;
}

} // namespace kestrune
