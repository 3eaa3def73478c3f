/*
 * Checks that icon names lead to ligatures the symbol font really has, and that the symbols are
 * painted and cached correctly. The `shaped` helper runs a text through Qt's layout engine and
 * reports the resulting glyphs and fonts: a known ligature collapses into one glyph, an unknown
 * one stays a row of letters. The painting tests then read single pixels and compare cache keys.
 */
#include "app/platform/Icons.h"

#include <QGlyphRun>
#include <QImage>
#include <QPainter>
#include <QRawFont>
#include <QTextLayout>

#include <gtest/gtest.h>

namespace kestrune {
namespace {
namespace KESTRUNE_THIS_FILE {

struct Shaped {
    // Glyph indexes of all runs in order, with one family name per run. Text that falls back to a
    // second font therefore shows up as an extra or different family.
    std::vector<quint32> glyphs;
    QStringList families;
};

// What the text engine draws for `text` in the symbol font.
Shaped shaped(const QString& text) {
    // The cast is unchecked and holds only as long as `standardIcons()` returns a `MaterialIcons`.
    const auto& icons = static_cast<const MaterialIcons&>(standardIcons());
    QTextLayout layout(text, icons.font(24));
    // A layout has no glyph runs until a line has been created between begin and end.
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    Shaped result;
    for (const QGlyphRun& run : layout.glyphRuns()) {
        const QList<quint32> indexes = run.glyphIndexes();
        result.glyphs.insert(result.glyphs.end(), indexes.begin(), indexes.end());
        result.families.push_back(run.rawFont().familyName());
    }
    return result;
}

TEST(MaterialIconsTest, EveryMappedSymbolRendersAsOneGlyphOfTheSymbolFont) {
    for (const auto& [name, ligature] : MaterialIcons::symbols()) {
        const Shaped drawn = shaped(MaterialIcons::ligature(name));
        EXPECT_EQ(drawn.glyphs.size(), 1u) << name << " → " << ligature << " is drawn as letters";
        EXPECT_EQ(drawn.families, QStringList{QStringLiteral("Material Icons")}) << name;
        // The count above is only an EXPECT, so the test goes on after a failure and `front()`
        // must not be reached on an empty list.
        if (!drawn.glyphs.empty()) {
            // Index 0 is the font's glyph for missing characters.
            EXPECT_NE(drawn.glyphs.front(), 0u) << name << " has no glyph";
        }
    }
}

// The counter-check: it shows that counting glyphs can fail at all, so the test above means
// something.
TEST(MaterialIconsTest, AMisspelledLigatureWouldBeCaughtAsLetters) {
    EXPECT_GT(shaped(QStringLiteral("setings")).glyphs.size(), 1u);
}

TEST(MaterialIconsTest, KnownNamesMapToTheirSymbolsAndUnknownOnesToThePlaceholder) {
    EXPECT_EQ(MaterialIcons::ligature("clock"), QStringLiteral("schedule"));
    EXPECT_EQ(MaterialIcons::ligature("sun.max.fill"), QStringLiteral("light_mode"));
    EXPECT_EQ(MaterialIcons::ligature("moon.stars.fill"), QStringLiteral("dark_mode"));
    EXPECT_EQ(MaterialIcons::ligature("folder.badge.gearshape"), QStringLiteral("folder"));
    EXPECT_EQ(MaterialIcons::ligature("flag"), QStringLiteral("flag"));
    EXPECT_EQ(MaterialIcons::ligature("eye"), QStringLiteral("visibility"));
    EXPECT_EQ(MaterialIcons::ligature("no.such.symbol"), QStringLiteral("radio_button_unchecked"));
    EXPECT_EQ(MaterialIcons::ligature(""), QStringLiteral("radio_button_unchecked"));
    // Pins the size of the table, so adding or removing a symbol means changing this number too.
    EXPECT_EQ(MaterialIcons::symbols().size(), 62u);
}

TEST(MaterialIconsTest, PaintsTheSymbolCentredInItsColourAtAboutItsSize) {
    QImage image(48, 48, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        // The inner block ends the painter before the image's pixels are read.
        QPainter painter(&image);
        standardIcons().paint(painter, QRectF(0, 0, 48, 48), "stop", QColor(255, 0, 0), 24);
    }
    // "stop" is a filled square: solid at the centre, empty near the edges of the box.
    EXPECT_EQ(image.pixelColor(24, 24), QColor(255, 0, 0));
    EXPECT_EQ(image.pixelColor(4, 24).alpha(), 0);
    EXPECT_EQ(image.pixelColor(24, 4).alpha(), 0);
    // The square is 12/24 of the em box, and the em box 1.2 × the asked size.
    int solid = 0;
    for (int x = 0; x < 48; ++x) {
        solid += image.pixelColor(x, 24).alpha() > 128 ? 1 : 0;
    }
    // 24 × 1.2 × 12 / 24 = 14.4, so 14 or 15 pixels of the middle row may be solid. Edge pixels
    // count only when more than half opaque.
    EXPECT_NEAR(solid, 24 * 1.2 * 12 / 24, 1);
}

TEST(MaterialIconsTest, APixmapIsDrawnOnceForEachSymbolColourSizeAndScale) {
    const Icons& icons = standardIcons();
    const QPixmap red = icons.pixmap("stop", QColor(255, 0, 0), 24);
    // Copies of one pixmap share their cache key, so equal keys mean that the picture was not
    // drawn a second time.
    EXPECT_EQ(icons.pixmap("stop", QColor(255, 0, 0), 24).cacheKey(), red.cacheKey());
    EXPECT_EQ(red.toImage().pixelColor(12, 12), QColor(255, 0, 0));
    // Anything else that changes the picture is drawn anew.
    struct Case {
        const char* name;
        QColor colour;
        qreal size;
        qreal scale;
    };
    // Each case differs from the first request in one thing: name, colour, opacity alone, size or
    // scale. Leaving any of them out of the cache's key would return the red picture.
    for (const Case& other : {Case{"pause", QColor(255, 0, 0), 24, 1},
                              Case{"stop", QColor(0, 0, 255), 24, 1},
                              Case{"stop", QColor(255, 0, 0, 128), 24, 1},
                              Case{"stop", QColor(255, 0, 0), 25, 1},
                              Case{"stop", QColor(255, 0, 0), 24, 2}}) {
        const QPixmap drawn = icons.pixmap(other.name, other.colour, other.size, other.scale);
        EXPECT_NE(drawn.cacheKey(), red.cacheKey()) << other.name << " " << other.size;
        EXPECT_EQ(drawn.devicePixelRatio(), other.scale);
    }
    EXPECT_EQ(icons.pixmap("stop", QColor(0, 0, 255), 24).toImage().pixelColor(12, 12),
              QColor(0, 0, 255));
}

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune
