/*
 * Draws the ring and runs the animation that turns it. Each animation value is stored in turn_,
 * asks for a repaint and is passed on by turned(), while painting takes the matching image from
 * the shared frames. Showing, hiding, the kept-turning flag and the reduced motion setting all
 * lead to follow(), which alone starts and stops the animation.
 */
#include "app/ui/workspace/CompactActivityIndicator.h"

#include "app/platform/Appearance.h"
#include "app/ui/kit/Theme.h"
#include "app/ui/workspace/ActivityRingFrames.h"

#include <QPainter>
#include <QVariantAnimation>

#include <cmath>

namespace kestrune {

void paintActivityRing(QPainter& painter, const QRectF& box, const QColor& colour, qreal turn) {
    const qreal line = activityRingLine * box.width() / activityRingSide;
    // A pen paints half its width to each side of its path, so the path is inset by half a line to
    // keep the ring inside the box. A box 28 wide gets a line of 3 and an inset of 1.5.
    const QRectF ring = box.adjusted(line / 2, line / 2, -line / 2, -line / 2);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QColor faint = colour;
    faint.setAlphaF(colour.alphaF() * activityTrackOpacity);
    painter.setPen(QPen(faint, line, Qt::SolidLine, Qt::FlatCap));
    painter.drawEllipse(ring);
    // A turn of 0.25 starts the arc at angle 0, three o'clock; its span is 0.7 * 360 * 16 = 4032
    // sixteenths, negative for clockwise.
    painter.setPen(QPen(colour, line, Qt::SolidLine, Qt::RoundCap));
    // Qt counts angles in sixteenths of a degree, anticlockwise from three o'clock; the arc
    // starts at twelve o'clock and runs clockwise.
    painter.drawArc(ring, static_cast<int>(std::lround((90 - turn * 360) * 16)),
                    -static_cast<int>(std::lround(activityArcShare * 360 * 16)));
    painter.restore();
}

CompactActivityIndicator::CompactActivityIndicator(const Appearance& appearance, QWidget* parent)
    : QWidget(parent), appearance_(appearance), animation_(new QVariantAnimation(this)) {
    setFixedSize(14, 14);
    setFocusPolicy(Qt::NoFocus);
    animation_->setStartValue(0.0);
    animation_->setEndValue(1.0);
    animation_->setDuration(900);
    // Loops until stopped. The values 1 and 0 are the same angle, so the jump between loops does
    // not show.
    animation_->setLoopCount(-1);
    animation_->setEasingCurve(QEasingCurve::Linear);
    connect(animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        turn_ = value.toDouble();
        update();
        emit turned();
    });
    connect(&appearance_, &Appearance::reduceMotionChanged, this,
            &CompactActivityIndicator::follow);
    // Under reduced motion no animation step asks for a repaint, so without this a ring first
    // drawn before its frames were ready would stay blank.
    connect(&ActivityRingFrames::shared(), &ActivityRingFrames::painted, this,
            qOverload<>(&QWidget::update));
}

bool CompactActivityIndicator::isTurning() const {
    return animation_->state() == QAbstractAnimation::Running;
}

void CompactActivityIndicator::setKeptTurning(bool kept) {
    keptTurning_ = kept;
    follow();
}

void CompactActivityIndicator::follow() {
    if ((isVisible() || keptTurning_) && !appearance_.reduceMotion()) {
        // A running animation is left alone, so repeated calls do not disturb its turn.
        if (!isTurning()) {
            animation_->start();
        }
        return;
    }
    // turn_ keeps its last value, so a ring that is still shown rests at that angle.
    animation_->stop();
}

void CompactActivityIndicator::showEvent(QShowEvent*) {
    follow();
}

void CompactActivityIndicator::hideEvent(QHideEvent*) {
    follow();
}

void CompactActivityIndicator::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    ActivityRingFrames::shared().draw(painter, QRectF(rect()),
                                      Theme::checkNowForeground.resolve(*this), turn_);
}

} // namespace kestrune
