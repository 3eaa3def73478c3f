/*
 * Draws a sliding two-state switch and describes it to assistive tools. The drawing follows
 * position_, from 0 to 1: toggled runs moveKnob, which either jumps to the end or starts the
 * animation, and each animation step stores position_ and repaints. paintEvent blends the looks of
 * the two ends by that position and takes the places of knob and symbols from SwitchGeometry.
 */
#include "app/ui/kit/AppearanceSwitch.h"

#include "app/ui/kit/AccessibleFactory.h"
#include "app/ui/kit/Layer.h"
#include "app/ui/kit/Mirroring.h"

#include <QAccessibleWidget>
#include <QPainter>
#include <QVariantAnimation>

#include <cmath>

namespace kestrune {
namespace {

constexpr int slideMilliseconds = 180;
constexpr qreal symbolSpacing = 4;

// Mixes each channel in a straight line, alpha included, so opacity slides along with the colour:
// alphas 1.0 and 0.6 at position 0.5 give 0.8.
QColor blend(const QColor& from, const QColor& to, qreal position) {
    const auto mix = [position](qreal a, qreal b) { return a + (b - a) * position; };
    return QColor::fromRgbF(mix(from.redF(), to.redF()), mix(from.greenF(), to.greenF()),
                            mix(from.blueF(), to.blueF()), mix(from.alphaF(), to.alphaF()));
}

// A check box to assistive tools, which always say whether it is on: a switch drawn without text
// has nothing else to tell them.
class SwitchAccessible final : public QAccessibleWidget {
public:
    explicit SwitchAccessible(AppearanceSwitch& control)
        : QAccessibleWidget(&control, QAccessible::CheckBox), control_(control) {}

    QAccessible::State state() const override {
        QAccessible::State shown = QAccessibleWidget::state();
        shown.checkable = true;
        shown.checked = control_.isChecked();
        return shown;
    }

    QStringList actionNames() const override { return {toggleAction()}; }

    // Going through click() changes the state and emits the signals as a mouse click does; on a
    // disabled button it does nothing.
    void doAction(const QString& action) override {
        if (action == toggleAction() || action == pressAction()) {
            control_.click();
        }
    }

private:
    AppearanceSwitch& control_;
};

} // namespace

// The offset from the centre runs from -knobOffset to +knobOffset. In the compact size the knob's
// centre goes from x = 30 - 14 = 16 to 44; being 26 wide, it stops 3 px from the track's edge at
// both ends.
QRectF SwitchGeometry::knobRect(qreal position) const {
    const qreal offset = -knobOffset + 2 * knobOffset * position;
    QRectF knobRect(QPointF(0, 0), knob);
    knobRect.moveCenter(QPointF(size.width() / 2 + offset, size.height() / 2));
    return knobRect;
}

// Compact, the row starts at (60 - 52) / 2 = 4, so the sun's frame spans x 4 to 28 and the moon's
// 32 to 56. Their centres, 16 and 44, are where the knob stops.
QRectF SwitchGeometry::symbolRect(int index) const {
    const qreal rowLeft = (size.width() - symbolRowWidth) / 2;
    const qreal left = rowLeft + index * (symbolFrame.width() + symbolSpacing);
    return QRectF(QPointF(left, (size.height() - symbolFrame.height()) / 2), symbolFrame);
}

// The numbers depend on each other. The row is two frames and the spacing (2 × 24 + 4 = 52, 2 × 34
// + 4 = 72), and knobOffset is half of a frame plus the spacing (28 / 2 = 14, 38 / 2 = 19).
// Changing one alone takes the knob off the symbols' centres.
SwitchGeometry switchGeometry(bool compact) {
    if (compact) {
        return {{60, 28}, 5, {26, 22}, 3, 14, {24, 22}, 52, 12};
    }
    return {{80, 36}, 8, {34, 28}, 6, 19, {34, 28}, 72, 17};
}

SwitchLook switchLook(bool on) {
    if (on) {
        return {Theme::systemIndigo, Theme::systemYellow, 0.65, fixedColour(0xFFFFFF), 1.0};
    }
    return {fixedColour(0xFFFFFF), Theme::systemOrange, 1.0, Theme::systemIndigo, 0.6};
}

// `appearance` and `icons` are kept as references and must outlive the switch.
AppearanceSwitch::AppearanceSwitch(const QString& accessibleTitle, bool compact,
                                   const Appearance& appearance, QWidget* parent,
                                   const Icons& icons)
    : KitButton(switchGeometry(compact).trackRadius, parent), geometry_(switchGeometry(compact)),
      appearance_(appearance), icons_(icons), animation_(new QVariantAnimation(this)) {
    useAccessibleInterface<AppearanceSwitch, SwitchAccessible>();
    setCheckable(true);
    setAccessibleName(accessibleTitle);
    setFixedSize(sizeHint());
    animation_->setDuration(slideMilliseconds);
    animation_->setEasingCurve(QEasingCurve::InOutQuad);
    connect(animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        position_ = value.toDouble();
        update();
    });
    // Following toggled rather than clicked moves the knob for setChecked from code as well.
    connect(this, &QAbstractButton::toggled, this, &AppearanceSwitch::moveKnob);
}

QSize AppearanceSwitch::sizeHint() const {
    return QSize(static_cast<int>(geometry_.size.width()),
                 static_cast<int>(geometry_.size.height()));
}

void AppearanceSwitch::moveKnob(bool on) {
    const qreal target = on ? 1.0 : 0.0;
    // A slide still running would go on writing position_ after a jump.
    animation_->stop();
    if (appearance_.reduceMotion() || !isVisible()) {
        position_ = target;
        update();
        return;
    }
    // Starting from the drawn position lets a flip in mid-slide turn back from there without a
    // leap.
    animation_->setStartValue(position_);
    animation_->setEndValue(target);
    animation_->start();
}

void AppearanceSwitch::paintEvent(QPaintEvent*) {
    const SwitchLook off = switchLook(false);
    const SwitchLook on = switchLook(true);
    const auto colour = [this](Adaptive value, qreal opacity) {
        return withOpacity(value.resolve(*this), opacity);
    };
    const QColor knob = blend(off.knob.resolve(*this), on.knob.resolve(*this), position_);
    const QColor sun =
        blend(colour(off.sun, off.sunOpacity), colour(on.sun, on.sunOpacity), position_);
    const QColor moon =
        blend(colour(off.moon, off.moonOpacity), colour(on.moon, on.moonOpacity), position_);

    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(shape(), Theme::rangeBackground.resolve(*this));

    // Right to left, the switch is mirrored as Qt's own: the knob is on at the left.
    const auto place = [this](const QRectF& part) {
        return visualRectF(layoutDirection(), QRectF(rect()), part);
    };
    // The knob's shadow: black at 0.12, 1 px down, softened over about 2 px.
    const QRectF knobRect = place(geometry_.knobRect(position_));
    // Three nested shapes, grown by 1.4, 0.7 and 0 px, are each filled with black at 0.04. Where
    // all three overlap they add up to about 0.12 (1 - 0.96³ ≈ 0.115); towards the rim just one
    // layer is left, which gives the soft edge. The radius grows with the spread to keep the
    // corners parallel.
    for (int ring = 2; ring >= 0; --ring) {
        const qreal spread = ring * 0.7;
        painter.fillPath(
            roundedRect(knobRect.translated(0, 1).adjusted(-spread, -spread, spread, spread),
                        geometry_.knobRadius + spread),
            QColor::fromRgbF(0, 0, 0, 0.12 / 3));
    }
    painter.fillPath(roundedRect(knobRect, geometry_.knobRadius), knob);

    // The symbols come after the knob, which would otherwise cover the one it stands on.
    icons_.paint(painter, place(geometry_.symbolRect(0)), "sun.max.fill", sun,
                 geometry_.symbolSize);
    icons_.paint(painter, place(geometry_.symbolRect(1)), "moon.stars.fill", moon,
                 geometry_.symbolSize);

    // The outline comes last, so no fill covers it.
    painter.setPen(QPen(colour(Theme::rangeForeground, 0.22), 1));
    painter.drawPath(borderInside(QRectF(rect()), geometry_.trackRadius, 1));
}

} // namespace kestrune
