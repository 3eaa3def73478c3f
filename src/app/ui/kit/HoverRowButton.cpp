/*
 * A button that acts as a list row: the constructor installs a layout without margins, setContent
 * fills it, and paintEvent lays a highlight under the content according to the button's state.
 */
#include "app/ui/kit/HoverRowButton.h"

#include "app/ui/kit/Theme.h"

#include <QHBoxLayout>
#include <QPainter>

namespace kestrune {

qreal hoverRowHighlight(ButtonState state) {
    if (state.pressed) {
        return 0.14;
    }
    return state.hovered ? 0.065 : 0.0;
}

HoverRowButton::HoverRowButton(QWidget* parent) : KitButton(4, parent) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

void HoverRowButton::setContent(QWidget* content) {
    content->setAttribute(Qt::WA_TransparentForMouseEvents);
    layout()->addWidget(content);
}

QSize HoverRowButton::sizeHint() const {
    // The content decides the size of the row, through the layout made in the constructor.
    return layout()->sizeHint();
}

void HoverRowButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // At rest the opacity is 0, so the fill leaves the background unchanged.
    painter.fillPath(shape(),
                     withOpacity(Theme::accent.resolve(*this), hoverRowHighlight(state())));
}

} // namespace kestrune
