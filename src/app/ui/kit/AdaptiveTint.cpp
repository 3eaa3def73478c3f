#include "app/ui/kit/AdaptiveTint.h"

#include "app/ui/kit/PaletteWatch.h"

#include <QWidget>

#include <vector>

namespace kestrune {
namespace {

// A palette that sets only `role` to `colour`. Views tint hundreds of labels with a handful of
// colours: each such palette is made once, and a widget given it shares it.
QPalette roleOnly(QPalette::ColorRole role, const QColor& colour) {
    struct Made {
        QPalette::ColorRole role;
        QRgb colour;
        QPalette palette;
    };
    static std::vector<Made> made;
    const QRgb rgba = colour.rgba();
    for (const Made& kept : made) {
        if (kept.role == role && kept.colour == rgba) {
            return kept.palette;
        }
    }
    // The other roles are not set, so the widget takes them from its window whatever they were
    // when this was made.
    QPalette own;
    own.setColor(role, colour);
    // The colours are the theme's, a few dozen; a colour made up at run time is not kept.
    constexpr std::size_t most = 64;
    if (made.size() < most) {
        made.push_back({role, rgba, own});
    }
    return own;
}

} // namespace

void tint(QWidget& widget, QPalette::ColorRole role, Adaptive colour) {
    whenPaletteChanges(widget, [&widget, role, colour] {
        const QColor resolved = colour.resolve(widget);
        if (widget.palette().color(role) == resolved) {
            return;
        }
        // Only this role is set on the widget; the others keep following its window.
        widget.setPalette(roleOnly(role, resolved));
    });
}

} // namespace kestrune
