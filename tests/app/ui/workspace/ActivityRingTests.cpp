#include "app/ui/workspace/ActivityRingFrames.h"
#include "app/ui/workspace/CompactActivityIndicator.h"
#include "support/WaitUntil.h"

#include <QImage>
#include <QPainter>
#include <QSignalSpy>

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

// The ring painted directly, as the frames paint it, in an image of `ratio` device pixels a point.
QImage paintedDirectly(const QColor& colour, qreal ratio, qreal turn) {
    const int pixels = static_cast<int>(std::ceil(activityRingSide * ratio));
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    paintActivityRing(painter, QRectF(0, 0, activityRingSide, activityRingSide), colour, turn);
    return image;
}

TEST(ActivityRingFrames, EachFrameIsTheRingTurnedByItsShare) {
    for (const qreal ratio : {1.0, 1.5, 2.0}) {
        SCOPED_TRACE(ratio);
        const QColor colour(0x16, 0x66, 0x3D, 200);
        const std::vector<QImage> frames = ActivityRingFrames::paintFrames(colour, ratio);
        ASSERT_EQ(frames.size(), std::size_t(ActivityRingFrames::perTurn));
        for (const int index : {0, 1, 15, 42, ActivityRingFrames::perTurn - 1}) {
            SCOPED_TRACE(index);
            const qreal turn = static_cast<qreal>(index) / ActivityRingFrames::perTurn;
            EXPECT_EQ(frames[std::size_t(index)], paintedDirectly(colour, ratio, turn));
        }
        // Turned frames differ: the arc moves.
        EXPECT_NE(frames[0], frames[15]);
    }
}

TEST(ActivityRingFrames, TheTurnPicksTheNearestFrameAndAWholeTurnIsTheFirst) {
    const int last = ActivityRingFrames::perTurn - 1;
    const std::vector<std::pair<qreal, int>> cases = {
        {0.0, 0}, {0.004, 0}, {0.5, ActivityRingFrames::perTurn / 2}, {0.999, 0}, {1.0, 0},
        {static_cast<qreal>(last) / ActivityRingFrames::perTurn, last}};
    for (const auto& [turn, index] : cases) {
        SCOPED_TRACE(turn);
        EXPECT_EQ(ActivityRingFrames::frameIndex(turn), index);
    }
}

// The frames are painted off the main thread: a ring asked for before they are there draws
// nothing, and draws its frame once they have arrived.
TEST(ActivityRingFrames, DrawsNothingUntilTheFramesArriveThenTheirFrame) {
    ActivityRingFrames frames;
    QSignalSpy painted(&frames, &ActivityRingFrames::painted);
    const QColor colour(0xE4, 0xFF, 0xEE);
    const auto drawn = [&] {
        QImage image(14, 14, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        frames.draw(painter, QRectF(0, 0, 14, 14), colour, 0.25);
        painter.end();
        return image;
    };
    QImage empty(14, 14, QImage::Format_ARGB32_Premultiplied);
    empty.fill(Qt::transparent);
    EXPECT_EQ(drawn(), empty);
    EXPECT_EQ(frames.frame(colour, 1, 0.25), nullptr);
    ASSERT_TRUE(waitUntil([&] { return painted.count() == 1; }));
    const QImage* frame = frames.frame(colour, 1, 0.25);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(*frame, paintedDirectly(colour, 1, 0.25));
    EXPECT_EQ(drawn(), *frame);
    // Another colour is painted on its own.
    EXPECT_EQ(frames.frame(Qt::red, 1, 0.25), nullptr);
    ASSERT_TRUE(waitUntil([&] { return painted.count() == 2; }));
    EXPECT_NE(frames.frame(Qt::red, 1, 0.25), nullptr);
}

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune::testing
