#pragma once

#include "app/platform/Appearance.h"
#include "app/platform/Icons.h"
#include "app/ui/kit/KitButton.h"
#include "app/ui/kit/Theme.h"

class QVariantAnimation;

namespace kestrune {

// The sizes of the switch in one of its two sizes, in pixels.
struct SwitchGeometry {
    QSizeF size;
    qreal trackRadius;
    QSizeF knob;
    qreal knobRadius;
    qreal knobOffset; // from the centre: − when off, + when on
    QSizeF symbolFrame;
    qreal symbolRowWidth; // two frames with 4 between them
    qreal symbolSize;

    bool operator==(const SwitchGeometry&) const = default;

    // The knob at `position` from 0 (off) to 1 (on).
    QRectF knobRect(qreal position) const;
    // The frame of the sun (0) or the moon (1) symbol.
    QRectF symbolRect(int index) const;
};

SwitchGeometry switchGeometry(bool compact);

struct SwitchLook {
    Adaptive knob;
    Adaptive sun;
    qreal sunOpacity;
    Adaptive moon;
    qreal moonOpacity;

    bool operator==(const SwitchLook&) const = default;
};

// The lit symbol is the one under the knob: the sun when off (light), the moon when on (dark).
SwitchLook switchLook(bool on);

// An on/off setting drawn as a sliding switch with a sun and a moon; on means dark. It draws no
// text: its title is only the name assistive technologies read for it, as a check box (Qt has no
// switch role). The knob slides in 180 ms, or jumps when the desktop asks for reduced motion.
// Clicking anywhere on the rounded track flips it; the owner follows `toggled`.
class AppearanceSwitch final : public KitButton {
    Q_OBJECT

public:
    AppearanceSwitch(const QString& accessibleTitle, bool compact, const Appearance& appearance,
                     QWidget* parent = nullptr, const Icons& icons = standardIcons());

    QSize sizeHint() const override;
    // Where the knob is drawn now, from 0 (off) to 1 (on).
    qreal knobPosition() const { return position_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void moveKnob(bool on);

    SwitchGeometry geometry_;
    const Appearance& appearance_;
    const Icons& icons_;
    QVariantAnimation* animation_;
    qreal position_ = 0;
};

} // namespace kestrune
