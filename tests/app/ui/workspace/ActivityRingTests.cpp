#include "app/ui/workspace/CompactActivityIndicator.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace kestrune::testing {
namespace {
namespace KESTRUNE_THIS_FILE {

// The grey level on the ring's centre line at `degrees` clockwise from twelve o'clock.
int greyAt(const QImage& image, qreal degrees, qreal radius) {
    const qreal angle = degrees * std::numbers::pi / 180;
    const QPointF centre(image.width() / 2.0, image.height() / 2.0);
    const QPoint at =
        (centre + QPointF(radius * std::sin(angle), -radius * std::cos(angle))).toPoint();
    return qGray(image.pixel(at));
}

TEST(ActivityRing, ArcCoversSevenTenthsOverAFaintTrack) {
    // Ten times the indicator's size, so the 1.5 line is 15 pixels wide.
    QImage image(140, 140, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        paintActivityRing(painter, QRectF(0, 0, 140, 140), Qt::black, 0);
    }
    const qreal radius = 70 - 7.5;
    // Arc from twelve o'clock clockwise to 0.7 of the turn.
    for (qreal degrees : {20.0, 90.0, 180.0, 230.0}) {
        SCOPED_TRACE(degrees);
        EXPECT_LT(greyAt(image, degrees, radius), 40);
    }
    // The rest is the track: black at 0.18 opacity over white.
    for (qreal degrees : {280.0, 310.0, 335.0}) {
        SCOPED_TRACE(degrees);
        EXPECT_NEAR(greyAt(image, degrees, radius), 255 * (1 - 0.18), 12);
    }
    // The line is 15 pixels wide: inside the ring is white.
    EXPECT_EQ(greyAt(image, 90, radius - 12), 255);
}

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune::testing
