#pragma once

#include "app/ui/kit/KitButton.h"

namespace kestrune {

// The accent's opacity under a row: pressed wins over hovered.
qreal hoverRowHighlight(ButtonState state);

// A borderless list row of a panel: its content spans the full width from the leading edge with
// no insets of its own (rows bring theirs), over a soft accent highlight while hovered or pressed.
class HoverRowButton final : public KitButton {
    Q_OBJECT

public:
    explicit HoverRowButton(QWidget* parent = nullptr);

    // Places the row's content; it takes no clicks of its own, so the whole row is the button.
    void setContent(QWidget* content);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace kestrune
