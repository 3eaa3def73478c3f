#pragma once

#include "app/ui/kit/KitButton.h"
#include "app/ui/kit/Theme.h"

namespace kestrune {

struct ActionButtonLook {
    Adaptive fill;
    qreal opacity;

    bool operator==(const ActionButtonLook&) const = default;
};

// Pressed shows the pressed fill whether hovered or not; the hover fill needs the button enabled.
ActionButtonLook actionButtonLook(ButtonState state);

// The filled blue button of a sheet's or inspector's main action: a white label in the action
// font, 10 px of inset at the sides and 4 at top and bottom, in a rounded rectangle that takes the
// clicks.
class ActionButton final : public KitButton {
    Q_OBJECT

public:
    explicit ActionButton(const QString& title, QWidget* parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace kestrune
