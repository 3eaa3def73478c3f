#pragma once

#include <QWidget>

class QVariantAnimation;

namespace kestrune {

class Appearance;

// The ring's measures: a 14 px ring drawn with a 1.5 px line (both scale with the box), the arc
// covering 0.7 of the circle over a track at 0.18 of the colour's opacity.
inline constexpr qreal activityRingSide = 14;
inline constexpr qreal activityRingLine = 1.5;
inline constexpr qreal activityArcShare = 0.7;
inline constexpr qreal activityTrackOpacity = 0.18;

// Draws the indicator's ring in `box`: a faint full circle with flat line ends under the arc,
// with round ends, turned by `turn` (0 to 1, one full turn).
void paintActivityRing(QPainter& painter, const QRectF& box, const QColor& colour, qreal turn);

// A small ring, 14 by 14, in the check button's foreground colour, that turns once every 0.9 s at
// an even speed while shown, and stands still while the desktop asks for reduced motion.
// Decorative: it has no accessible name.
class CompactActivityIndicator final : public QWidget {
    Q_OBJECT

public:
    explicit CompactActivityIndicator(const Appearance& appearance, QWidget* parent = nullptr);

    qreal turn() const { return turn_; }
    // Keeps it turning while hidden, for a control that draws the ring itself from turn().
    void setKeptTurning(bool kept);
    bool isTurning() const;
    QSize sizeHint() const override { return {14, 14}; }

signals:
    void turned();

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void follow();

    const Appearance& appearance_;
    QVariantAnimation* animation_;
    qreal turn_ = 0;
    bool keptTurning_ = false;
};

} // namespace kestrune
