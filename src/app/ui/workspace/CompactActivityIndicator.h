#pragma once

#include <QWidget>

class QVariantAnimation;

namespace kestrune {

class Appearance;

// Draws the indicator's ring in `box`: a faint full circle with a brighter quarter arc turned by
// `turn` (0 to 1, one full turn).
void paintActivityRing(QPainter& painter, const QRectF& box, const QColor& colour, qreal turn);

// A small ring, 14 by 14, that turns once every 0.9 s at an even speed while shown, and stands
// still while the desktop asks for reduced motion. Decorative: it has no accessible name.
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
