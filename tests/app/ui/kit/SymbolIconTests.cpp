/*
 * Checks that a button's symbol icon follows its palette, using an icon source that records its
 * requests, so the last entry of `drawn` tells which symbol was asked for and in which colour.
 */
#include "app/ui/kit/SymbolIcon.h"

#include "support/RecordingIcons.h"

#include <QToolButton>

#include <gtest/gtest.h>

namespace kestrune {
namespace {
namespace KESTRUNE_THIS_FILE {

TEST(SymbolIconTest, IsDrawnAgainInTheNewTextColourWhenThePaletteChanges) {
    RecordingIcons icons;
    QToolButton button;
    QPalette light = button.palette();
    light.setColor(QPalette::WindowText, QColor(20, 20, 20));
    // Set before the icon is, so that the first drawing already has a known colour.
    button.setPalette(light);

    keepSymbolIcon(button, "gearshape", 13, icons);
    ASSERT_FALSE(icons.drawn.empty());
    EXPECT_EQ(icons.drawn.back().name, "gearshape");
    EXPECT_EQ(icons.drawn.back().colour, QColor(20, 20, 20));

    QPalette dark = button.palette();
    dark.setColor(QPalette::WindowText, QColor(235, 235, 235));
    button.setPalette(dark);
    EXPECT_EQ(icons.drawn.back().name, "gearshape");
    EXPECT_EQ(icons.drawn.back().colour, QColor(235, 235, 235));
}

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune
