/*
 * Tests the update command and the update settings section together on one controller, with a fake
 * in place of the real updater. Choices made on the fake factory before the start shape the
 * updater the controller creates; after that, the tests reach it through the factory's latest
 * pointer. Clicks go from the views through the controller to the updater, and the views then show
 * what the updater reports back. The order is to set up the fake, call make, and then start the
 * controller.
 */
#include "app/model/AppDataLocation.h"
#include "app/model/UpdateController.h"
#include "app/ui/settings/CheckForUpdatesButton.h"
#include "app/ui/settings/UpdateSettings.h"
#include "support/FakeUpdater.h"
#include "support/ManualDelays.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QLabel>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

namespace kestrune {
namespace {
namespace KESTRUNE_THIS_FILE {

// The two views on a controller; the settings section sits in a form that is shown.
class UpdateViewsTest : public ::testing::Test {
protected:
    // Builds the controller and both views but does not start it, so that a test can look at the
    // views before and after the start. The default identifier is one that may update.
    void
    make(std::optional<std::string> identifier = std::string(AppDataLocation::betaIdentifier)) {
        controller = std::make_unique<UpdateController>(
            [] { return false; }, updaters.factory(),
            UpdateBuildInfo{std::move(identifier), PreferenceValue{std::string("key")}}, delays);
        command = std::make_unique<CheckForUpdatesButton>(*controller);
        // The form is the parent and owns the section, so the fixture keeps a plain pointer and
        // must not delete it.
        section = new UpdateSettings(*controller, &form);
        form.show();
    }

    template <class T> T& child(const char* name) const {
        T* found = section->findChild<T*>(name);
        EXPECT_NE(found, nullptr) << name;
        return *found;
    }

    // Asks for visibility up to the form, so a control also counts as hidden when the section
    // around it is.
    bool shown(const char* name) const { return child<QWidget>(name).isVisibleTo(&form); }

    // The order of these members matters. The clock comes before the delays built on it, and since
    // destruction runs in reverse, the form with its section and the command go before the
    // controller they refer to, and the controller before the fakes it uses.
    FakeUpdaters updaters;
    ManualClock clock{Date(0)};
    ManualDelays delays{clock};
    std::unique_ptr<UpdateController> controller;
    std::unique_ptr<CheckForUpdatesButton> command;
    QWidget form;
    UpdateSettings* section = nullptr;
};

TEST_F(UpdateViewsTest, BuildsThatCannotUpdateShowNeitherTheCommandNorTheSection) {
    // With this identifier, starting the controller leaves both views hidden.
    make(std::string(AppDataLocation::fallbackIdentifier));
    controller->start();
    EXPECT_FALSE(command->isVisible());
    EXPECT_FALSE(section->isVisibleTo(&form));
}

TEST_F(UpdateViewsTest, AFailedStartShowsOnlyTheErrorAsPlainRedTextAndADisabledCommand) {
    // The markup is there on purpose: shown as rich text it would turn into bold type, while plain
    // text keeps the tags as characters.
    updaters.startFailure = "The feed is <b>unreachable</b>.";
    make();
    EXPECT_FALSE(section->isVisibleTo(&form));
    controller->start();

    EXPECT_TRUE(section->isVisibleTo(&form));
    EXPECT_FALSE(shown("automaticChecks"));
    EXPECT_FALSE(shown("automaticDownloads"));
    EXPECT_FALSE(shown("checkForUpdates"));
    auto& error = child<QLabel>("updateError");
    EXPECT_TRUE(shown("updateError"));
    EXPECT_EQ(error.text(), "The feed is <b>unreachable</b>.");
    EXPECT_EQ(error.textFormat(), Qt::PlainText);
    EXPECT_EQ(error.palette().color(QPalette::WindowText), QColor(Qt::red));

    EXPECT_TRUE(command->isVisible());
    EXPECT_FALSE(command->isEnabled());
    // Triggering the disabled command must not start another attempt, so the factory has still
    // made a single updater.
    command->trigger();
    EXPECT_EQ(updaters.made, 1);
}

TEST_F(UpdateViewsTest, SwitchesWriteTheUpdaterAndTheDownloadSwitchNeedsAutomaticChecks) {
    updaters.automaticChecks = true;
    updaters.automaticDownloads = true;
    make();
    controller->start();
    auto& checks = child<QCheckBox>("automaticChecks");
    auto& downloads = child<QCheckBox>("automaticDownloads");
    EXPECT_TRUE(shown("automaticChecks"));
    EXPECT_FALSE(shown("updateError"));
    EXPECT_TRUE(checks.isChecked());
    EXPECT_TRUE(downloads.isChecked());
    EXPECT_TRUE(downloads.isEnabled());

    // Turning off checks writes to the updater and locks the download switch. Its tick stays,
    // because the updater's download setting has not changed.
    checks.click();
    EXPECT_FALSE(updaters.latest->automaticChecks);
    EXPECT_FALSE(checks.isChecked());
    // Off limits now, and still showing what the updater holds.
    EXPECT_FALSE(downloads.isEnabled());
    EXPECT_TRUE(downloads.isChecked());

    // Checks have to be on again first, since a click on a disabled switch does nothing.
    checks.click();
    downloads.click();
    EXPECT_FALSE(updaters.latest->automaticDownloads);
    EXPECT_FALSE(downloads.isChecked());
}

TEST_F(UpdateViewsTest, SwitchesShowOnlyWhatTheUpdaterReports) {
    updaters.automaticChecks = false;
    make();
    controller->start();
    // Makes the updater hold on to its settings when written to. The click ticks the box for a
    // moment, and the box must then return to the unchanged value, which the controller reports
    // too.
    updaters.latest->keepsSettings = true;
    auto& checks = child<QCheckBox>("automaticChecks");
    checks.click();
    EXPECT_FALSE(checks.isChecked());
    EXPECT_FALSE(controller->automaticChecks());
}

TEST_F(UpdateViewsTest, TheCommandFollowsCanCheckAndAsksTheUpdaterForACheck) {
    updaters.canCheck = false;
    make();
    controller->start();
    auto& button = child<QAbstractButton>("checkForUpdates");
    EXPECT_TRUE(command->isVisible());
    EXPECT_FALSE(command->isEnabled());
    EXPECT_FALSE(button.isEnabled());

    // The change comes from the updater after the start, and both the command and the button must
    // follow it.
    updaters.latest->setCanCheck(true);
    EXPECT_TRUE(command->isEnabled());
    EXPECT_TRUE(button.isEnabled());
    EXPECT_EQ(command->text(), "Check for Updates…");
    command->trigger();
    button.click();
    // One check from the command and one from the button, so both lead to the same updater.
    EXPECT_EQ(updaters.latest->checks, 2);
}

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune
