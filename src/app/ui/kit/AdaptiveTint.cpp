#include "app/ui/kit/AdaptiveTint.h"

#include "app/ui/kit/PaletteWatch.h"

#include <QWidget>

namespace kestrune {

void tint(QWidget& widget, QPalette::ColorRole role, Adaptive colour) {
    whenPaletteChanges(widget, [&widget, role, colour] {
        const QColor resolved = colour.resolve(widget);
        if (widget.palette().color(role) == resolved) {
            return;
        }
        // Only this role is set on the widget; the others keep following its window.
        QPalette own;
        own.setColor(role, resolved);
        widget.setPalette(own);
    });
}

} // namespace kestrune
