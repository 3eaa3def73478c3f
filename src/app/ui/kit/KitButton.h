#pragma once

#include <QAbstractButton>
#include <QPainterPath>

#include <optional>

namespace kestrune {

// What a button's look depends on.
struct ButtonState {
    bool enabled = true;
    bool hovered = false;
    bool pressed = false;

    bool operator==(const ButtonState&) const = default;
};

// Whether the pointer is over a control after `event`: true on Enter, false on Leave and when
// the control is hidden; nothing for other events.
std::optional<bool> hoverAfter(const QEvent& event);

// The common ground of the kit's buttons: a rounded-rectangle shape that is also the area that
// takes clicks, and a hover flag that follows the pointer (from Enter and Leave, without
// animation). The flag starts false, so a button shown under a resting pointer looks at rest.
// A focused button shows the kit's focus ring over its own drawing.
class KitButton : public QAbstractButton {
    Q_OBJECT

public:
    bool isHovered() const { return hovered_; }
    ButtonState state() const { return {isEnabled(), hovered_, isDown()}; }

protected:
    KitButton(qreal cornerRadius, QWidget* parent);

    QPainterPath shape() const;
    bool hitButton(const QPoint& position) const override;
    bool event(QEvent* event) override;

private:
    void setHovered(bool hovered);

    qreal cornerRadius_;
    bool hovered_ = false;
};

} // namespace kestrune
