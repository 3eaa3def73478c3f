/*
 * Checks how a reading of the GNOME Shell extension becomes what the settings say, first as plain
 * values and then in a live preferences view. The table tests pass readings built by a helper to
 * gnomeIntegrationView and compare the state, the detail and the turn-on offer. The fixture test
 * pushes a reading through a scripted shell, watches the status widget follow it, and clicks the
 * button to send a request the other way.
 */
#include "app/model/AppModelTesting.h"
#include "app/ui/settings/GnomeIntegration.h"
#include "app/ui/settings/GnomeIntegrationStatus.h"
#include "app/ui/settings/PreferencesView.h"
#include "support/FakeLoginItems.h"
#include "support/ScriptedGnomeShellExtensions.h"

#include <QAbstractButton>
#include <QLabel>

namespace kestrune::testing {
namespace {
namespace KESTRUNE_THIS_FILE {

// Builds a reading that the shell has answered, with the extension at version 1 under Wayland
// unless told otherwise. An empty state and version stand for an extension the shell does not
// know.
GnomeShellReading onGnome(std::optional<double> state, std::optional<int> version = 1,
                          bool wayland = true) {
    GnomeShellReading reading;
    reading.onGnome = true;
    reading.shellMajor = 43;
    reading.extensionRead = true;
    reading.state = state;
    reading.version = version;
    reading.waylandSession = wayland;
    return reading;
}

// The sentence that opens the detail in the table's rows where the extension is not working. It is
// spelled out here so that a change of wording in the view fails the tests.
const std::string missing = "Without it, copies made in Wayland applications are not named by "
                            "their application, and Kestrune has no icon in the top bar.";

TEST(GnomeIntegrationView, SaysTheExtensionsStateAndWhatGoesUnrecorded) {
    GnomeShellReading notRead = onGnome(2);
    // The state is still 2, which would otherwise show as installed and off, so this row proves
    // that an unanswered reading hides the section whatever else it holds.
    notRead.extensionRead = false;
    const struct {
        const char* situation;
        GnomeShellReading reading;
        bool shown;
        std::string state;
        std::string detailStart;
        bool offersTurnOn;
    } cases[] = {
        {"off GNOME", GnomeShellReading{}, false, "", "", false},
        {"before the shell answered", notRead, false, "", "", false},
        {"on", onGnome(1), true, "On", "", false},
        {"installed and off", onGnome(2), true, "Installed, off", missing, true},
        {"initialized counts as off", onGnome(6), true, "Installed, off", missing, true},
        {"unknown to the shell", onGnome(std::nullopt, std::nullopt), true, "Not installed",
         missing, false},
        {"uninstalled", onGnome(99), true, "Not installed", missing, false},
        {"the shell's out of date", onGnome(4), true, "Out of date", missing, false},
        {"an older extension, even on", onGnome(1, 0), true, "Out of date", missing, false},
        {"error", onGnome(3), true, "Error", missing, false},
    };
    for (const auto& row : cases) {
        const GnomeIntegrationView view = gnomeIntegrationView(row.reading);
        EXPECT_EQ(view.shown, row.shown) << row.situation;
        EXPECT_EQ(view.state, row.state) << row.situation;
        // A prefix is enough because some details go on with advice after the shared sentence. An
        // empty prefix matches any text, so the next check on emptiness is what catches a detail
        // that should not be there.
        EXPECT_TRUE(view.detail.starts_with(row.detailStart))
            << row.situation << ": " << view.detail;
        EXPECT_EQ(view.detail.empty(), row.detailStart.empty()) << row.situation;
        EXPECT_EQ(view.offersTurnOn, row.offersTurnOn) << row.situation;
    }
}

TEST(GnomeIntegrationView, ANewInstallNeedsANewLoginOnlyWhereTheShellCannotRestart) {
    // The braces pass an empty version in place of the default 1. Together with the empty state
    // this is the not installed case, and the two readings differ only in the session type.
    const std::string wayland = gnomeIntegrationView(onGnome(std::nullopt, {}, true)).detail;
    const std::string x11 = gnomeIntegrationView(onGnome(std::nullopt, {}, false)).detail;
    EXPECT_EQ(wayland, missing + " If Kestrune was installed during this session, GNOME Shell "
                                 "finds its extension once you log out and back in.");
    EXPECT_NE(x11.find("restarts (Alt+F2, then r)"), std::string::npos);
    // Installed and off needs no new login.
    EXPECT_EQ(gnomeIntegrationView(onGnome(2)).detail, missing);
}

class GnomeIntegrationSettingsTest : public ModelTest {
protected:
    // The view is built on the fixture's model and follows it, so it is destroyed before the base
    // fixture is torn down.
    void TearDown() override { view.reset(); }

    FakeLoginItems loginItems;
    ScriptedGnomeShellExtensions gnome;
    // Declared after the fakes it uses, so it would also be destroyed before them.
    std::unique_ptr<PreferencesView> view;
};

TEST_F(GnomeIntegrationSettingsTest, TheSettingsSayWhatIsMissingAndTurnTheExtensionOn) {
    make().setLoaded(true);
    PreferencesInputs inputs;
    inputs.loginItems = &loginItems;
    // The factory runs while the view is being built and hands over a widget parented in it, which
    // is how findChild can reach it below.
    inputs.gnomeIntegration = [this](QWidget* parent) {
        return new GnomeIntegrationStatus(gnome, parent);
    };
    view = std::make_unique<PreferencesView>(*model, std::move(inputs));
    auto* status = view->findChild<GnomeIntegrationStatus*>();
    ASSERT_NE(status, nullptr);
    // Off GNOME nothing shows.
    EXPECT_FALSE(status->isVisibleTo(view.get()));

    // Arrives after the view is built, so the widget has to follow a change and not just its first
    // reading.
    gnome.set(onGnome(2));
    EXPECT_TRUE(status->isVisibleTo(view.get()));
    EXPECT_EQ(status->state().text(), "Installed, off");
    EXPECT_EQ(status->detail().text().toStdString(), missing);
    ASSERT_TRUE(status->turnOn().isVisibleTo(view.get()));
    EXPECT_EQ(status->turnOn().text(), "Turn On GNOME Integration");

    // One click must ask the shell once. The scripted shell then reports the extension as on, and
    // the widget drops both the detail and the button without being rebuilt.
    status->turnOn().click();
    EXPECT_EQ(gnome.enables, 1);
    EXPECT_EQ(status->state().text(), "On");
    EXPECT_FALSE(status->detail().isVisibleTo(view.get()));
    EXPECT_FALSE(status->turnOn().isVisibleTo(view.get()));
}

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune::testing
