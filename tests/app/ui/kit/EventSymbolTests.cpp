/*
 * Checks which events get the Bluetooth rune, the geometry of its path and how it is painted. The
 * predicates are tried on events built per activity kind, the path is compared point by point, and
 * the painting is measured from the pixels of an image. A recording icon source shows which way
 * the painter went: it stays empty for the rune and gains one entry for an ordinary symbol.
 */
#include "app/ui/kit/EventSymbol.h"

#include "support/RecordingIcons.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace kestrune {
namespace {
namespace KESTRUNE_THIS_FILE {

// Leaving out the power state keeps it unknown, which the tests treat as a third case beside on
// and off.
Event activityEvent(SystemActivity::Kind kind, std::optional<bool> poweredOn = std::nullopt) {
    Event event;
    event.symbol = "wave";
    event.systemActivity = SystemActivity::make(Uuid::random(), Date(0), kind);
    event.systemActivity->bluetoothPoweredOn = poweredOn;
    return event;
}

// Flattens the path in drawing order, so moves and line ends look alike in the result; the number
// of separate strokes has to be counted apart.
std::vector<QPointF> elements(const QPainterPath& path) {
    std::vector<QPointF> points;
    for (int i = 0; i < path.elementCount(); ++i) {
        points.emplace_back(path.elementAt(i).x, path.elementAt(i).y);
    }
    return points;
}

TEST(EventSymbolTest, TheRuneIsOnlyForTheTwoBluetoothKinds) {
    using K = SystemActivity::Kind;
    EXPECT_FALSE(drawsBluetoothRune(Event{}));
    EXPECT_FALSE(drawsBluetoothRune(activityEvent(K::wifiChanged)));
    EXPECT_FALSE(drawsBluetoothRune(activityEvent(K::batteryChanged)));
    EXPECT_TRUE(drawsBluetoothRune(activityEvent(K::bluetoothChanged, false)));
    // Being switched off needs both the power kind and a state of exactly false. A plain Bluetooth
    // change with false does not count, nor does a power change whose state is unknown.
    EXPECT_FALSE(drawsSwitchedOffRune(activityEvent(K::bluetoothChanged, false)));
    EXPECT_TRUE(drawsSwitchedOffRune(activityEvent(K::bluetoothPowerChanged, false)));
    EXPECT_FALSE(drawsSwitchedOffRune(activityEvent(K::bluetoothPowerChanged, true)));
    EXPECT_FALSE(drawsSwitchedOffRune(activityEvent(K::bluetoothPowerChanged)));
}

TEST(EventSymbolTest, GlyphPointsMapFromTheGrid) {
    // At 24 one grid unit is one pixel; the rectangle's corner moves the whole glyph.
    EXPECT_EQ(elements(bluetoothGlyphPath(QRectF(10, 20, 24, 24), false)),
              (std::vector<QPointF>{{17, 27}, {27, 37}, {22, 42}, {22, 22}, {27, 27}, {17, 37}}));
    // At 48 each grid unit is two pixels, so grid point (17, 17) becomes (34, 34). The pair (4, 4)
    // to (44, 44) is the long diagonal.
    const QPainterPath off = bluetoothGlyphPath(QRectF(0, 0, 48, 48), true);
    EXPECT_EQ(elements(off), (std::vector<QPointF>{{34, 34},
                                                   {24, 44},
                                                   {24, 24},
                                                   {14, 34},
                                                   {4, 4},
                                                   {44, 44},
                                                   {29, 19},
                                                   {34, 14},
                                                   {24, 4},
                                                   {24, 13}}));
    // Three open polylines: each starts with a move.
    int moves = 0;
    for (int i = 0; i < off.elementCount(); ++i) {
        moves += off.elementAt(i).isMoveTo() ? 1 : 0;
    }
    EXPECT_EQ(moves, 3);
    // A rectangle that is not square stretches the glyph.
    EXPECT_EQ(elements(bluetoothGlyphPath(QRectF(0, 0, 48, 24), false)).front(), QPointF(14, 7));
}

TEST(EventSymbolTest, TheRuneIsStrokedAtATwelfthOfTheSizeInTheGivenColour) {
    RecordingIcons icons;
    for (const qreal size : {24.0, 12.0}) {
        // This format is not premultiplied, so a half-covered edge pixel still reads as full red
        // in the colour check below.
        QImage image(40, 40, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        paintEventSymbol(painter, QRectF(0, 0, 40, 40),
                         activityEvent(SystemActivity::Kind::bluetoothChanged), Qt::red, size,
                         icons);
        painter.end();
        EXPECT_TRUE(icons.drawn.empty());
        // Grid row 18 crosses only the spine near its middle: the coverage across it is the
        // stroke's width.
        const qreal corner = 20 - size / 2;
        const int row = static_cast<int>(corner + 18 * size / 24);
        qreal coverage = 0;
        // Column 0 lies outside the glyph and is transparent, so any inked pixel replaces it.
        int strongest = 0;
        for (int x = static_cast<int>(corner + 10.5 * size / 24);
             x <= static_cast<int>(corner + 13.5 * size / 24); ++x) {
            coverage += qAlpha(image.pixel(x, row)) / 255.0;
            if (qAlpha(image.pixel(x, row)) > qAlpha(image.pixel(strongest, row))) {
                strongest = x;
            }
        }
        EXPECT_NEAR(coverage, size / 12, 0.35) << size;
        EXPECT_EQ(qRed(image.pixel(strongest, row)), 255);
        EXPECT_EQ(qGreen(image.pixel(strongest, row)), 0);
    }
    // Only the recorder is looked at from here on, so this image is not cleared first.
    QImage image(40, 40, QImage::Format_ARGB32);
    QPainter painter(&image);
    paintEventSymbol(painter, QRectF(0, 0, 40, 40), activityEvent(SystemActivity::Kind::woke),
                     Qt::red, 24, icons);
    ASSERT_EQ(icons.drawn.size(), 1u);
    EXPECT_EQ(icons.drawn[0].name, "wave");
    EXPECT_EQ(icons.drawn[0].size, 24);
}

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune
