/*
 * Checks the theme's colours, palettes, tints and fonts by the values they resolve to. An Adaptive
 * pairs a light value with a dark one and a ColorScheme picks between them, while schemeOf goes
 * the other way and tells the scheme of a palette or a widget. The tint tests switch the palette
 * of the whole application, so they share a fixture that resets it after each test. The typography
 * tests compare pixel sizes, which depend on the screen's resolution where a font is sized in
 * points.
 */
#include "app/ui/kit/AdaptiveTint.h"
#include "app/ui/kit/Theme.h"
#include "app/ui/kit/Typography.h"

#include <QApplication>
#include <QFontInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>

#include <gtest/gtest.h>

namespace kestrune {
namespace {
namespace KESTRUNE_THIS_FILE {

struct PaletteCase {
    const char* name;
    Adaptive colour;
    // Both expected values are written as QColor::name() gives them, "#rrggbb" in lower case,
    // because they are compared as text.
    const char* light;
    const char* dark;
};

TEST(ThemeTest, EachColourResolvesToItsValueForEachAppearance) {
    const PaletteCase cases[] = {
        {"secondaryText", Theme::secondaryText, "#505563", "#c5cbda"},
        {"rangeBackground", Theme::rangeBackground, "#f0e8fc", "#382649"},
        {"rangeForeground", Theme::rangeForeground, "#602baa", "#ffffff"},
        {"exportBackground", Theme::exportBackground, "#e8f1ff", "#203b60"},
        {"exportForeground", Theme::exportForeground, "#245bdb", "#c5deff"},
        {"actionBackground", Theme::actionBackground, "#245bdb", "#245bdb"},
        {"actionHover", Theme::actionHover, "#1d4fc5", "#1d4fc5"},
        {"actionPressed", Theme::actionPressed, "#183fa0", "#183fa0"},
        {"sectionHeading", Theme::sectionHeading, "#000000", "#ffffff"},
        {"accent", Theme::accent, "#245bdb", "#8dbaff"},
        {"checkNowBackground", Theme::checkNowBackground, "#ddf3e5", "#1d4936"},
        {"checkNowForeground", Theme::checkNowForeground, "#16663d", "#e4ffee"},
        {"snapshotControl", Theme::snapshotControl, "#7437cc", "#7437cc"},
        {"control", Theme::control, "#245bdb", "#245bdb"},
        {"applications", Theme::applications, "#245bdb", "#8dbaff"},
        {"background", Theme::background, "#7437cc", "#c4a0ff"},
        {"networking", Theme::networking, "#b21c79", "#f5a0d5"},
        {"activity", Theme::activity, "#167044", "#75dba5"},
        {"storageButtonBackground", Theme::storageButtonBackground, "#fff0e5", "#48291e"},
        {"storage", Theme::storage, "#b84223", "#ffaf8d"},
        {"detailBackground", Theme::detailBackground, "#ffffff", "#151c2e"},
        {"canvas", Theme::canvas, "#ffffff", "#121623"},
        {"sidebarTop", Theme::sidebarTop, "#ffffff", "#1b2643"},
        {"sidebarBottom", Theme::sidebarBottom, "#ffffff", "#251e39"},
        {"systemIndigo", Theme::systemIndigo, "#5856d6", "#5e5ce6"},
        {"systemYellow", Theme::systemYellow, "#ffcc00", "#ffd60a"},
        {"systemOrange", Theme::systemOrange, "#ff9500", "#ff9f0a"},
    };
    for (const PaletteCase& entry : cases) {
        EXPECT_EQ(entry.colour.resolve(ColorScheme::light).name(), entry.light) << entry.name;
        EXPECT_EQ(entry.colour.resolve(ColorScheme::dark).name(), entry.dark) << entry.name;
        // name() leaves the alpha out, so a translucent colour would pass the two checks above.
        EXPECT_EQ(entry.colour.resolve(ColorScheme::dark).alpha(), 255) << entry.name;
    }
}

TEST(ThemeTest, TheSharedBlueIsOneFixedColourWhileItsAdaptiveUsesDifferInTheDark) {
    EXPECT_EQ(Theme::actionBackground, Theme::control);
    EXPECT_EQ(Theme::accent, Theme::applications);
    // Both are #245bdb in the light, but in the dark the accent is #8dbaff and the export
    // foreground #c5deff, so neither can stand in for the other.
    EXPECT_EQ(Theme::accent.light, Theme::exportForeground.light);
    EXPECT_NE(Theme::accent.dark, Theme::exportForeground.dark);
}

TEST(ThemeTest, SizeChangeColoursNoChangeGrowthAndShrinkage) {
    // An absent change and a change of zero look the same.
    EXPECT_EQ(Theme::sizeChange(std::nullopt), Theme::secondaryText);
    EXPECT_EQ(Theme::sizeChange(0), Theme::secondaryText);
    EXPECT_EQ(Theme::sizeChange(1), Theme::activity);
    EXPECT_EQ(Theme::sizeChange(std::numeric_limits<std::int64_t>::max()), Theme::activity);
    // The parentheses around the braces keep the macro from taking the comma inside them as the
    // end of an argument.
    EXPECT_EQ(Theme::sizeChange(-1), (Adaptive{0xB42323, 0xFF9999}));
    // The lowest 64-bit value has no positive counterpart, so shrinkage has to be told by the
    // sign; negating the value first would overflow.
    EXPECT_EQ(Theme::sizeChange(std::numeric_limits<std::int64_t>::min()),
              (Adaptive{0xB42323, 0xFF9999}));
}

TEST(ThemeTest, APaletteIsDarkWhenItsWindowIsAndTheThemePalettesSayWhichTheyAre) {
    EXPECT_EQ(schemeOf(Theme::palette(ColorScheme::dark)), ColorScheme::dark);
    EXPECT_EQ(schemeOf(Theme::palette(ColorScheme::light)), ColorScheme::light);
    EXPECT_EQ(Theme::palette(ColorScheme::dark).color(QPalette::Window).name(), "#121623");
    EXPECT_EQ(Theme::palette(ColorScheme::light).color(QPalette::Text).name(), "#000000");
    EXPECT_EQ(Theme::palette(ColorScheme::dark).color(QPalette::Text).name(), "#ffffff");
}

// Switches the application's appearance and puts the light one back at the end.
class ApplicationAppearance : public ::testing::Test {
protected:
    // This runs after a failed check as well, so a dark palette does not leak into the tests that
    // follow.
    void TearDown() override { QApplication::setPalette(Theme::palette(ColorScheme::light)); }
    static void use(ColorScheme scheme) {
        QApplication::setPalette(Theme::palette(scheme));
        // Delivers the events the change may have posted, so that the widgets' palettes are up to
        // date when the test reads them.
        QCoreApplication::processEvents();
    }
};

TEST_F(ApplicationAppearance, ATintedWidgetRepaintsInTheOtherValueWhenTheAppearanceChanges) {
    use(ColorScheme::light);
    QWidget window;
    auto* label = new QLabel(QStringLiteral("caption"), &window);
    window.show(); // only a window on screen hears of the application's palette
    tint(*label, QPalette::WindowText, Theme::secondaryText);
    EXPECT_EQ(label->palette().color(QPalette::WindowText).name(), "#505563");

    use(ColorScheme::dark);
    EXPECT_EQ(label->palette().color(QPalette::WindowText).name(), "#c5cbda");
    // The other roles keep following the application.
    EXPECT_EQ(label->palette().color(QPalette::Window).name(), "#121623");
}

TEST_F(ApplicationAppearance, ATintedPaneAndWhatItHoldsComeBackToLightAfterADarkRoundTrip) {
    // The pane's own window colour is dark while the application is; that must not keep it dark.
    use(ColorScheme::dark);
    QWidget window;
    auto* pane = new QWidget(&window);
    // Here the tints are set under the dark palette and before the window is shown, the reverse of
    // the test above, which tints a visible label under the light one.
    tint(*pane, QPalette::Window, Theme::detailBackground);
    auto* caption = new QLabel(QStringLiteral("caption"), pane);
    tint(*caption, QPalette::WindowText, Theme::secondaryText);
    window.show();
    EXPECT_EQ(pane->palette().color(QPalette::Window).name(), "#151c2e");
    EXPECT_EQ(schemeOf(*caption), ColorScheme::dark);

    use(ColorScheme::light);
    EXPECT_EQ(pane->palette().color(QPalette::Window).name(), "#ffffff");
    EXPECT_EQ(caption->palette().color(QPalette::WindowText).name(), "#505563");
    // Text was not tinted on the caption or on the pane, so it has to come from the application's
    // light palette again.
    EXPECT_EQ(caption->palette().color(QPalette::Text).name(), "#000000");
    EXPECT_EQ(schemeOf(*caption), ColorScheme::light);
}

TEST(TypographyTest, SizesAreLogicalPixelsFractionsIncluded) {
    EXPECT_EQ(QFontInfo(Typography::action()).pixelSize(), 13);
    EXPECT_EQ(QFontInfo(Typography::sheetTitle()).pixelSize(), 20);
    EXPECT_EQ(Typography::heading().weight(), QFont::DemiBold);
    EXPECT_EQ(Typography::body().weight(), QFont::Normal);
    const QFont fractional = Typography::font(16.5);
    const qreal dotsPerInch = QGuiApplication::primaryScreen()->logicalDotsPerInchY();
    // QFont takes whole pixels only, so a fractional size is held in points, of which there are 72
    // to the inch. At 96 dots per inch, 16.5 pixels are 12.375 points, and 12.375 * 96 / 72 gives
    // 16.5 back.
    EXPECT_NEAR(fractional.pointSizeF() * dotsPerInch / 72.0, 16.5, 1e-9);
}

TEST(TypographyTest, ListingScaleIsFoundUpTheParentChainElseOne) {
    QWidget window;
    auto* pane = new QWidget(&window);
    auto* row = new QWidget(pane);
    EXPECT_EQ(Typography::listingTextScale(row), 1.0);

    // Set on the window, two levels above the row; the pane between them has no scale of its own
    // yet, so the search goes past it.
    Typography::setListingTextScale(window, 18.0 / 13.0);
    EXPECT_DOUBLE_EQ(Typography::listingTextScale(row), 18.0 / 13.0);
    // The nearest ancestor with a scale wins, so the pane's 2.0 now hides the window's value from
    // the row.
    Typography::setListingTextScale(*pane, 2.0);
    EXPECT_DOUBLE_EQ(Typography::listingTextScale(row), 2.0);
    EXPECT_EQ(Typography::listingTextScale(nullptr), 1.0);
}

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune
