/*
 * Covers the kit's buttons at two levels. Pure functions turn a ButtonState into fill, tint,
 * border, brightness or opacity, and tables pin their values state by state. Widget tests then
 * send pointer events and render the buttons, checking size, hit area, symbol placement and pixel
 * colours. Colours are mostly read at points away from the text, so fonts don't affect them. The
 * brightness helper is also tested alone, on a three-pixel image.
 */
#include "app/ui/kit/ActionButton.h"
#include "app/ui/kit/CompactToolbarButton.h"
#include "app/ui/kit/HoverRowButton.h"
#include "app/ui/kit/Layer.h"
#include "app/ui/kit/Typography.h"

#include "support/RecordingIcons.h"
#include "support/WidgetEvents.h"

#include <QHBoxLayout>
#include <QLabel>

#include <gtest/gtest.h>

namespace kestrune {
namespace {
namespace KESTRUNE_THIS_FILE {

// The fields are enabled, hovered and pressed, in that order. Hovered and pressed are independent,
// so each combination a table needs has its own name.
constexpr ButtonState rest{true, false, false};
constexpr ButtonState hovered{true, true, false};
constexpr ButtonState pressed{true, false, true};
constexpr ButtonState pressedHovered{true, true, true};
constexpr ButtonState disabled{false, false, false};
constexpr ButtonState disabledHovered{false, true, false};

// Disabled is decided before pressed and pressed before hovered. So a button both pressed and
// hovered gets the pressed fill, and a disabled one under the pointer keeps the resting fill at
// 0.45 opacity.
TEST(ActionButtonLookTest, FillAndOpacityFollowTheFirstRuleThatHolds) {
    const struct {
        ButtonState state;
        ActionButtonLook look;
    } cases[] = {
        {rest, {Theme::actionBackground, 1.0}},
        {hovered, {Theme::actionHover, 1.0}},
        {pressed, {Theme::actionPressed, 1.0}},
        {pressedHovered, {Theme::actionPressed, 1.0}},
        {disabled, {Theme::actionBackground, 0.45}},
        {disabledHovered, {Theme::actionBackground, 0.45}},
    };
    for (const auto& entry : cases) {
        EXPECT_EQ(actionButtonLook(entry.state), entry.look)
            << entry.state.enabled << entry.state.hovered << entry.state.pressed;
    }
}

TEST(CompactButtonLookTest, TintBorderBrightnessAndOpacityPerState) {
    const struct {
        ButtonState state;
        bool dims;
        CompactButtonLook look;
    } cases[] = {
        {rest, false, {0.0, 0.2, 0.0, 1.0}},
        {hovered, false, {0.07, 0.4, 0.0, 1.0}},
        {pressed, false, {0.0, 0.4, -0.06, 1.0}},
        {pressedHovered, true, {0.07, 0.4, -0.06, 1.0}},
        // Disabled without dimming looks enabled, minus the hover tint; the border still darkens.
        {disabled, false, {0.0, 0.2, 0.0, 1.0}},
        {disabledHovered, false, {0.0, 0.4, 0.0, 1.0}},
        {disabled, true, {0.0, 0.2, 0.0, 0.45}},
        {disabledHovered, true, {0.0, 0.4, 0.0, 0.45}},
        {hovered, true, {0.07, 0.4, 0.0, 1.0}},
    };
    for (const auto& entry : cases) {
        EXPECT_EQ(compactButtonLook(entry.state, entry.dims), entry.look)
            << entry.state.enabled << entry.state.hovered << entry.state.pressed << entry.dims;
    }
}

TEST(HoverRowLookTest, PressedWinsOverHovered) {
    EXPECT_EQ(hoverRowHighlight(rest), 0.0);
    EXPECT_EQ(hoverRowHighlight(hovered), 0.065);
    EXPECT_EQ(hoverRowHighlight(pressed), 0.14);
    EXPECT_EQ(hoverRowHighlight(pressedHovered), 0.14);
}

TEST(KitButtonTest, HoverFollowsThePointerEvenWhenDisabledAndStartsAtRest) {
    ActionButton button(QStringLiteral("Save"));
    EXPECT_FALSE(button.isHovered());
    enter(button);
    EXPECT_EQ(button.state(), hovered);
    // Disabling under the pointer must not clear the hover flag. The look function ignores hover
    // for a disabled button, so the fill is still the resting one.
    button.setEnabled(false);
    EXPECT_EQ(button.state(), disabledHovered);
    EXPECT_EQ(actionButtonLook(button.state()).fill, Theme::actionBackground);
    leave(button);
    EXPECT_FALSE(button.isHovered());
}

TEST(KitButtonTest, TheRoundedShapeTakesTheClicksNotItsCorners) {
    ActionButton button(QStringLiteral("Choose Folders…"));
    // The widget isn't in a layout, so it is given its natural size here; the click points depend
    // on its real height.
    button.resize(button.sizeHint());
    int clicks = 0;
    QObject::connect(&button, &QAbstractButton::clicked, [&clicks] { ++clicks; });

    click(button, QPointF(0, 0));
    EXPECT_EQ(clicks, 0);
    // Two pixels in from the left edge at mid height is inside the rounded shape, while the corner
    // at (0, 0) is cut away by it.
    click(button, QPointF(2, button.height() / 2.0));
    EXPECT_EQ(clicks, 1);
}

TEST(ActionButtonTest, InsetsTheLabelTenAtTheSidesAndFourAboveAndBelow) {
    ActionButton button(QStringLiteral("Export"));
    const QFontMetricsF metrics(Typography::action());
    // Ten on each side adds 20 to the text's width, and four above and below adds 8 to the line
    // height. The tolerance of 1 covers rounding to whole pixels.
    EXPECT_NEAR(button.sizeHint().width(), metrics.horizontalAdvance(QStringLiteral("Export")) + 20,
                1);
    EXPECT_NEAR(button.sizeHint().height(), metrics.height() + 8, 1);
}

CompactButtonStyle blackAndWhite(bool dims, bool fillsWidth) {
    // White foreground on black fill gives the strongest contrast, so the pixel tests can tell
    // title and border from fill by the red channel alone.
    return {fixedColour(0xFFFFFF), fixedColour(0x000000), dims, fillsWidth};
}

TEST(CompactToolbarButtonTest, HugsItsLabelOrSpansTheRowAlwaysTwentyEightTall) {
    RecordingIcons icons;
    QWidget row;
    auto* layout = new QHBoxLayout(&row);
    auto* hugging = new CompactToolbarButton(QStringLiteral("Export"), "square.and.arrow.up",
                                             blackAndWhite(false, false), &row, icons);
    auto* spanning = new CompactToolbarButton(QStringLiteral("Check Now"), {},
                                              blackAndWhite(false, true), &row, icons);
    layout->addWidget(hugging);
    layout->addWidget(spanning);
    row.resize(600, 60);
    row.show();
    // Activating the layout places the buttons at once, without waiting for the event loop.
    layout->activate();

    const QFontMetricsF metrics(hugging->font());
    // The button is 36 wider than its title, and its symbol starts 10 in from the left edge, as
    // checked below.
    EXPECT_NEAR(hugging->width(), metrics.horizontalAdvance(QStringLiteral("Export")) + 11 + 5 + 20,
                1);
    EXPECT_GT(spanning->width(), 300);
    EXPECT_EQ(hugging->height(), 28);
    EXPECT_EQ(spanning->height(), 28);

    // The spanning label stays centred; the hugging one draws its symbol and its title.
    spanning->grab();
    hugging->grab();
    // Both buttons share one recorder. The spanning one has no symbol, so the single entry must
    // come from the hugging one.
    ASSERT_EQ(icons.drawn.size(), 1u);
    EXPECT_EQ(icons.drawn[0].name, "square.and.arrow.up");
    EXPECT_NEAR(icons.drawn[0].rect.left(), 10, 1);
}

// A symbol that moves on its own (the turning ring) repaints its own place alone: that place
// holds the symbol whole and none of the title, in either reading direction.
TEST(CompactToolbarButtonTest, TheSymbolsPlaceHoldsTheSymbolAndNoneOfTheTitle) {
    for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
        RecordingIcons icons;
        CompactToolbarButton button(QStringLiteral("Check Now"), "stop",
                                    blackAndWhite(false, false), nullptr, icons);
        button.setLayoutDirection(direction);
        button.resize(button.sizeHint());
        const QImage image = renderedOnWhite(button);
        ASSERT_EQ(icons.drawn.size(), 1u);
        const QRect place = button.symbolRect();
        // Rounding outward to whole pixels makes pixels the symbol covers only in part count too;
        // if the place left them out, repainting it would leave stale edges.
        EXPECT_TRUE(place.contains(icons.drawn[0].rect.toAlignedRect())) << direction;
        // The title's glyphs: white, away from the border and outside the symbol and the pixels
        // its edges cover in part.
        const QRectF symbol = icons.drawn[0].rect.adjusted(-1, -1, 1, 1);
        int titlePixels = 0;
        // The outer 4 pixels are skipped because the border, and the white background beyond the
        // rounded corners, could be taken for title pixels.
        for (int y = 4; y < image.height() - 4; ++y) {
            for (int x = 4; x < image.width() - 4; ++x) {
                if (qRed(image.pixel(x, y)) > 128 && !symbol.contains(x, y)) {
                    ++titlePixels;
                    EXPECT_FALSE(place.contains(x, y)) << direction << " at " << x << "," << y;
                }
            }
        }
        // Without this the loop could pass by finding no title at all.
        EXPECT_GT(titlePixels, 0) << direction;
    }
}

TEST(CompactToolbarButtonTest, ADisabledDimmedButtonFadesAsAWholeOnce) {
    CompactToolbarButton button(QStringLiteral("x"), {}, blackAndWhite(true, false));
    button.resize(80, 28);
    button.setEnabled(false);
    const QImage image = renderedOnWhite(button);

    // The fill alone: black at 0.45 over white.
    EXPECT_NEAR(qRed(image.pixel(3, 3)), 255 * 0.55, 2);
    // The border is white at 0.2 over the black fill, and only that composite fades. Fading each
    // layer on its own would give about 151 here.
    EXPECT_NEAR(qRed(image.pixel(0, 14)), 255 * 0.55 + 255 * 0.2 * 0.45, 2);
}

TEST(CompactToolbarButtonTest, PressingDarkensTheWholeButton) {
    CompactButtonStyle grey{fixedColour(0x808080), fixedColour(0xC0C0C0), false, false};
    CompactToolbarButton button(QStringLiteral("x"), {}, grey);
    button.resize(80, 28);
    const int atRest = qRed(renderedOnWhite(button).pixel(3, 3));
    // A press without a release keeps the button down while it is rendered.
    press(button, QPointF(40, 14));
    ASSERT_TRUE(button.isDown());
    // The fill starts at 0xC0 = 192 and must drop by 0.06 × 255, about 15.
    EXPECT_NEAR(qRed(renderedOnWhite(button).pixel(3, 3)), atRest - 0.06 * 255, 1);
}

TEST(LayerTest, BrightnessShiftsEveryChannelByItsCoverageAndStaysInRange) {
    QImage image(3, 1, QImage::Format_ARGB32_Premultiplied);
    image.setPixel(0, 0, qRgba(100, 200, 10, 255));
    image.setPixel(1, 0, qRgba(50, 50, 50, 128));
    image.setPixel(2, 0, qRgba(0, 0, 0, 0));
    adjustBrightness(image, -0.06);
    // At full coverage the shift is -0.06 × 255, about -15, so 100 becomes 85 and 10 stops at 0
    // instead of wrapping round.
    EXPECT_EQ(image.pixel(0, 0), qRgba(85, 185, 0, 255));
    // The pixels are premultiplied, so the shift scales with alpha: about half of 15 at alpha 128,
    // taking 50 to 42. A transparent pixel gets none and stays empty.
    EXPECT_EQ(image.pixel(1, 0), qRgba(42, 42, 42, 128));
    EXPECT_EQ(image.pixel(2, 0), qRgba(0, 0, 0, 0));
}

TEST(HoverRowButtonTest, TheWholeRowTakesTheClickAndHighlightsUnderThePointer) {
    QWidget panel;
    auto* layout = new QHBoxLayout(&panel);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* row = new HoverRowButton(&panel);
    auto* content = new QLabel(QStringLiteral("Safari"));
    content->setContentsMargins(8, 4, 8, 4);
    row->setContent(content);
    layout->addWidget(row);
    panel.resize(300, row->sizeHint().height());
    panel.show();
    layout->activate();

    EXPECT_EQ(row->width(), 300);
    EXPECT_EQ(content->x(), 0);
    // The label covers the row, so it has to let mouse events through; otherwise it would be the
    // widget under the pointer and the row would miss them.
    EXPECT_TRUE(content->testAttribute(Qt::WA_TransparentForMouseEvents));
    int clicks = 0;
    QObject::connect(row, &QAbstractButton::clicked, [&clicks] { ++clicks; });
    click(*row, QPointF(150, row->height() / 2.0));
    EXPECT_EQ(clicks, 1);

    // Row 1 lies in the label's top margin of 4, above the text, so the pixel shows only the row's
    // own background.
    const QColor atRest = renderedOnWhite(*row).pixelColor(150, 1);
    enter(*row);
    const QColor highlighted = renderedOnWhite(*row).pixelColor(150, 1);
    EXPECT_EQ(atRest, QColor(Qt::white));
    EXPECT_LT(highlighted.red(), 255);
}

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune
