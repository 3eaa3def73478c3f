/*
 * Paints the brand icon into small transparent images and reads single pixels to tell what was
 * drawn where. Both the symbol used when there is no artwork and the artwork itself go through the
 * same helper, so they are held to the same square and rounded clip. The recording icon source
 * tells the two paths apart: it has an entry when the symbol was drawn and stays empty when
 * artwork was. The last test runs the built-in artwork through the same path.
 */
#include "app/ui/kit/BrandIcon.h"
#include "app/ui/kit/Theme.h"

#include "support/RecordingIcons.h"

#include <QPainter>

#include <gtest/gtest.h>

namespace kestrune {
namespace {
namespace KESTRUNE_THIS_FILE {

QImage painted(const QImage* artwork, const Icons& icons, int side = 22) {
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined contents, so it is cleared first; the alpha checks depend on
    // unpainted pixels being 0.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    paintBrandIcon(painter, QRectF(0, 0, side, side), artwork, QColor(0x24, 0x5B, 0xDB), icons);
    return image;
}

QImage solid(int width, int height) {
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(200, 0, 0));
    return image;
}

TEST(BrandIconTest, WithoutArtworkDrawsTheSymbolInTheAccentAtTheSameSizeAndClipping) {
    RecordingIcons icons;
    const QImage image = painted(nullptr, icons);
    ASSERT_EQ(icons.drawn.size(), 1u);
    EXPECT_EQ(icons.drawn[0].name, "clock.arrow.circlepath");
    EXPECT_EQ(icons.drawn[0].rect, QRectF(0, 0, 22, 22));
    EXPECT_EQ(icons.drawn[0].colour, QColor(0x24, 0x5B, 0xDB));
    // The fake fills its whole rect; the rounded clip takes the corners off.
    EXPECT_EQ(image.pixelColor(11, 11), QColor(0x24, 0x5B, 0xDB));
    // Antialiasing may leave a trace of colour in the corner pixel, so the check allows a low
    // alpha instead of demanding 0.
    EXPECT_LT(image.pixelColor(0, 0).alpha(), 32);
}

TEST(BrandIconTest, ArtworkIsFittedWithoutDistortionThenClippedToTheRoundedSquare) {
    RecordingIcons icons;
    const QImage wide = solid(40, 20);
    const QImage image = painted(&wide, icons);
    EXPECT_TRUE(icons.drawn.empty());
    // 40 × 20 fits as 22 × 11, centred: empty bands above and below.
    EXPECT_EQ(image.pixelColor(11, 2).alpha(), 0);
    EXPECT_EQ(image.pixelColor(11, 19).alpha(), 0);
    EXPECT_EQ(image.pixelColor(11, 11), QColor(200, 0, 0));
    EXPECT_EQ(image.pixelColor(0, 11), QColor(200, 0, 0));

    const QImage square = solid(64, 64);
    const QImage clipped = painted(&square, icons);
    EXPECT_LT(clipped.pixelColor(0, 0).alpha(), 32);
    // The middle of the top edge stays fully painted, so only the corners are clipped.
    EXPECT_EQ(clipped.pixelColor(11, 0), QColor(200, 0, 0));
}

TEST(BrandIconTest, TheArtworkShipsOnceForEveryIconAndTheWindowAtEachSize) {
    const QImage* artwork = brandArtwork();
    ASSERT_NE(artwork, nullptr);
    EXPECT_EQ(artwork->size(), QSize(artworkSide, artworkSide));
    // The same pointer comes back from a second call, so callers share one image.
    EXPECT_EQ(brandArtwork(), artwork);
    // Opaque in the middle, and the drawing's own corners are rounded off.
    EXPECT_EQ(artwork->pixelColor(artworkSide / 2, artworkSide / 2).alpha(), 255);
    EXPECT_EQ(artwork->pixelColor(0, 0).alpha(), 0);

    RecordingIcons icons;
    const QImage image = painted(artwork, icons);
    EXPECT_TRUE(icons.drawn.empty());
    EXPECT_EQ(image.pixelColor(11, 11).alpha(), 255);

    const QIcon window = brandWindowIcon();
    const QList<QSize> sizes = window.availableSizes();
    for (const QSize side : {QSize(16, 16), QSize(32, 32), QSize(256, 256)}) {
        EXPECT_TRUE(sizes.contains(side)) << side.width();
    }
}

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune
