#include "app/ui/kit/SlicedShape.h"

#include <QPainter>
#include <QPainterPath>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace kestrune {
namespace {
namespace KESTRUNE_THIS_FILE {

// A card as the lists paint one: a translucent fill and a one-pixel border along its inside.
void drawCard(QPainter& painter, const QRectF& box) {
    QPainterPath shape;
    shape.addRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
    painter.fillPath(shape, QColor(36, 91, 219, 30));
    painter.setPen(QPen(QColor(36, 91, 219, 90), 1));
    painter.drawPath(shape);
}

struct Canvas {
    QSize size;
    qreal ratio = 1;
    // A translation of the painter's own, as a list's delegate paints under.
    QPointF shift;
    QColor background = Qt::transparent;
};

QImage painted(const Canvas& canvas, const QRectF& rect, bool sliced, const QString& key) {
    QImage image(canvas.size * canvas.ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(canvas.ratio);
    image.fill(canvas.background);
    QPainter painter(&image);
    painter.translate(canvas.shift);
    if (sliced) {
        paintSliced(painter, rect, 8, key, drawCard);
    } else {
        painter.setRenderHint(QPainter::Antialiasing);
        drawCard(painter, rect);
    }
    return image;
}

int largestChannelDifference(const QImage& a, const QImage& b) {
    int largest = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            largest =
                std::max({largest, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                          std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
        }
    }
    return largest;
}

TEST(SlicedShapeTest, PaintsWhatTheShapeDrawnWholePaints) {
    struct Case {
        const char* what;
        Canvas canvas;
        QRectF rect;
        // A curve drawn at another place inside the same pixels is cut into other points,
        // whose coverage may round a level apart.
        int rounding = 0;
    };
    const Case cases[] = {
        {"a wide card", {{420, 160}}, QRect(10, 12, 380, 130)},
        {"a tall narrow card", {{60, 400}}, QRect(4, 3, 40, 390)},
        {"the smallest that is sliced", {{40, 40}}, QRect(2, 2, 17, 17)},
        {"too small to slice", {{40, 40}}, QRect(2, 2, 12, 30)},
        {"on a doubled screen", {{200, 120}, 2}, QRect(5, 7, 170, 100)},
        {"off whole device pixels", {{200, 120}, 1.5}, QRect(5, 7, 170, 100)},
        {"under the painter's own translation", {{200, 160}, 1, {13, 40}}, QRect(0, 0, 180, 90)},
        // A list's card is as tall as its texts: its height, and where its parts start, fall
        // inside pixels.
        {"a height inside a pixel", {{420, 160}}, QRectF(10, 12, 380, 61.7), 1},
        {"a start and a width inside pixels", {{420, 160}}, QRectF(10.25, 12.6, 300.5, 80), 1},
        {"a small square inside pixels", {{60, 60}}, QRectF(10, 14.35, 32, 32), 1},
        {"inside pixels on a doubled screen", {{200, 120}, 2}, QRectF(5, 7.3, 170, 61.4), 1},
    };
    int round = 0;
    for (Case c : cases) {
        // On a transparent canvas the pieces hold exactly the pixels painted whole. On an opaque
        // one the shape's layers blend with it in another order, which may round differently.
        for (const auto& [background, tolerance] :
             {std::pair{QColor(Qt::transparent), 0}, std::pair{QColor(250, 248, 240), 2}}) {
            c.canvas.background = background;
            const QString key = QStringLiteral("sliced-test-card-%1").arg(++round);
            const QImage whole = painted(c.canvas, c.rect, false, key);
            // The second sliced paint comes from the cache.
            for (int paint = 0; paint < 2; ++paint) {
                EXPECT_LE(largestChannelDifference(painted(c.canvas, c.rect, true, key), whole),
                          tolerance + c.rounding)
                    << c.what << ", background " << background.alpha() << ", paint " << paint;
            }
        }
    }
}

TEST(SlicedShapeTest, TheShapeIsDrawnOnceForEveryKeyAndRatio) {
    int drawn = 0;
    const auto counted = [&](QPainter& painter, const QRectF& box) {
        ++drawn;
        drawCard(painter, box);
    };
    for (const qreal ratio : {1.0, 1.0, 2.0, 2.0}) {
        QImage image(QSize(300, 200) * ratio, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        QPainter painter(&image);
        paintSliced(painter, QRect(0, 0, 300, 100), 8, "sliced-test-counted", counted);
        paintSliced(painter, QRect(0, 100, 200, 60), 8, "sliced-test-counted", counted);
    }
    EXPECT_EQ(drawn, 2);
    QImage image(100, 100, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    paintSliced(painter, QRect(0, 0, 90, 90), 8, "sliced-test-counted-other", counted);
    EXPECT_EQ(drawn, 3);
}

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune
