/*
 * Checks which color scheme the application ends up with, given the stored appearanceMode setting
 * and the scheme of the desktop. The choice is tested first as a plain function, then through the
 * style and palette that applyAppearance sets on QApplication, and last through
 * keepAppearanceApplied, which follows later changes of both sources until its context object is
 * destroyed.
 */
#include "app/ui/kit/AppearanceMode.h"
#include "app/ui/kit/KitStyle.h"
#include "app/ui/kit/Theme.h"

#include "support/MemoryPreferences.h"
#include "support/ScriptedAppearance.h"

#include <QApplication>
#include <QStyle>

#include <gtest/gtest.h>

namespace kestrune {
namespace {
namespace KESTRUNE_THIS_FILE {

// For light and dark the desktop is set to the opposite, so the result cannot come from it by
// chance. Dark with a capital letter is not recognized and gives the desktop's light, so the match
// depends on case.
TEST(AppearanceModeTest, LightAndDarkAreTakenAsWrittenAnythingElseFollowsTheDesktop) {
    const struct {
        std::optional<std::string> mode;
        ColorScheme system;
        ColorScheme chosen;
    } cases[] = {
        {"light", ColorScheme::dark, ColorScheme::light},
        {"dark", ColorScheme::light, ColorScheme::dark},
        {"system", ColorScheme::dark, ColorScheme::dark},
        {"system", ColorScheme::light, ColorScheme::light},
        {"Dark", ColorScheme::light, ColorScheme::light},
        {"", ColorScheme::dark, ColorScheme::dark},
        {std::nullopt, ColorScheme::dark, ColorScheme::dark},
    };
    for (const auto& entry : cases) {
        EXPECT_EQ(chosenScheme(entry.mode, entry.system), entry.chosen)
            << entry.mode.value_or("(none)");
    }
}

class AppliedAppearanceTest : public ::testing::Test {
protected:
    // The palette belongs to the whole application and outlives a test, so it goes back to light
    // for the tests that follow.
    void TearDown() override { QApplication::setPalette(Theme::palette(ColorScheme::light)); }

    // Reads the scheme back from the palette in use, so the checks see what was applied and not
    // what was asked for.
    static ColorScheme applicationScheme() { return schemeOf(QApplication::palette()); }

    MemoryPreferences preferences;
    ScriptedAppearance appearance;
};

TEST_F(AppliedAppearanceTest, DrawsEveryWindowWithTheKitStyleOverFusionAndTheThemePalette) {
    preferences.set("appearanceMode", {std::string("dark")});
    applyAppearance(preferences, appearance);
    const auto* style = qobject_cast<const KitStyle*>(QApplication::style());
    ASSERT_NE(style, nullptr);
    EXPECT_EQ(style->baseStyle()->name(), QStringLiteral("fusion"));
    EXPECT_EQ(QApplication::palette().color(QPalette::Window),
              Theme::canvas.resolve(ColorScheme::dark));
}

TEST_F(AppliedAppearanceTest, AWrongTypedSettingFollowsTheDesktop) {
    // The setting exists but holds a bool instead of a string, and must count like an absent one.
    preferences.set("appearanceMode", {true});
    appearance.setSystemScheme(ColorScheme::dark);
    applyAppearance(preferences, appearance);
    EXPECT_EQ(applicationScheme(), ColorScheme::dark);
}

TEST_F(AppliedAppearanceTest, FollowsTheSettingAndTheDesktopWhileTheContextLives) {
    // The context is held by pointer so that the test can destroy it midway.
    auto context = std::make_unique<QObject>();
    keepAppearanceApplied(preferences, appearance, *context);
    EXPECT_EQ(applicationScheme(), ColorScheme::light);

    appearance.setSystemScheme(ColorScheme::dark);
    EXPECT_EQ(applicationScheme(), ColorScheme::dark);
    // Nothing is applied by hand from here on; the change of the setting alone must reach the
    // palette.
    preferences.set("appearanceMode", {std::string("light")});
    EXPECT_EQ(applicationScheme(), ColorScheme::light);
    // The desktop is already dark, so it goes to light first to make the next line a real change.
    appearance.setSystemScheme(ColorScheme::light);
    appearance.setSystemScheme(ColorScheme::dark); // the setting still wins
    EXPECT_EQ(applicationScheme(), ColorScheme::light);
    // Without the setting the desktop counts again, at once, with the dark it was last given.
    preferences.remove("appearanceMode");
    EXPECT_EQ(applicationScheme(), ColorScheme::dark);

    context.reset();
    // Light differs from the dark now in use, so a connection that outlived the context would show
    // in the palette.
    preferences.set("appearanceMode", {std::string("light")});
    EXPECT_EQ(applicationScheme(), ColorScheme::dark);
}

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune
