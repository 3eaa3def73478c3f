/*
 * Hands whenPaletteChanges a callback that renders the symbol at the button's device pixel ratio;
 * it captures `icons` by reference, so `icons` must outlive the callback.
 */
#include "app/ui/kit/SymbolIcon.h"

#include "app/ui/kit/PaletteWatch.h"

#include <QAbstractButton>
#include <QIcon>

namespace kestrune {

void keepSymbolIcon(QAbstractButton& button, std::string name, qreal size, const Icons& icons) {
    whenPaletteChanges(button, [&button, name = std::move(name), size, &icons] {
        button.setIcon(QIcon(icons.pixmap(name, button.palette().color(QPalette::WindowText), size,
                                          button.devicePixelRatioF())));
    });
}

} // namespace kestrune
