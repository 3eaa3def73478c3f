/*
 * Checks the two widgets through which a user turns on network names: the setup step and the
 * settings section. Both are driven through one WiFiDetailsProvider built over scripted fakes, so
 * a test sets a permission state, lets the provider read it, and then looks at which buttons and
 * labels are visible. The helpers read the widgets only from outside, by text and visibility. Each
 * change of permission takes two steps: the fake's status is set, then the provider has to look
 * again.
 */
#include "app/activity/WiFiDetailsProvider.h"
#include "app/ui/folders/WiFiNamesViews.h"

#include "support/MemoryPreferences.h"
#include "support/ScriptedLocationPermission.h"
#include "support/ScriptedWiFiDetails.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

namespace kestrune {
namespace {
namespace KESTRUNE_THIS_FILE {

std::vector<std::string> shownButtons(QWidget& view) {
    // Pending events run first, so a view that updates itself through the event loop has settled
    // before its buttons are read.
    QCoreApplication::processEvents();
    std::vector<std::string> titles;
    for (QPushButton* button : view.findChildren<QPushButton*>()) {
        if (button->isVisibleTo(&view)) {
            titles.push_back(button->text().toStdString());
        }
    }
    return titles;
}

// Null when no visible button has exactly this text. Unlike shownButtons it runs no events, so it
// sees the view as it stands.
QPushButton* shown(QWidget& view, const QString& text) {
    for (QPushButton* button : view.findChildren<QPushButton*>()) {
        if (button->text() == text && button->isVisibleTo(&view)) {
            return button;
        }
    }
    return nullptr;
}

// Matches only the start of a label, so a long explanation is recognised by its first words.
bool showsText(QWidget& view, const QString& start) {
    for (QLabel* label : view.findChildren<QLabel*>()) {
        if (label->isVisibleTo(&view) && label->text().startsWith(start)) {
            return true;
        }
    }
    return false;
}

class WiFiNamesViewsTest : public ::testing::Test {
protected:
    MemoryPreferences preferences;
    ScriptedLocationPermission location;
    ScriptedWiFiDetails details;
    // Built from the three members above, so it must stay declared after them; it is also
    // destroyed before them.
    WiFiDetailsProvider provider{preferences, location, details};
};

TEST_F(WiFiNamesViewsTest, SetupStepOffersTheWaysForwardByState) {
    std::vector<std::string> calls;
    WiFiNamesSetup::Actions actions;
    actions.complete = [&] { calls.push_back("complete"); };
    actions.enable = [&] {
        calls.push_back("enable");
        // The action itself has to switch the provider on: the step only reports the click, and
        // its row changes because the provider did.
        provider.setEnabled(true);
    };
    actions.skip = [&] { calls.push_back("skip"); };
    // Undecided at first.
    location.currentStatus = 0;
    provider.refresh();
    WiFiNamesSetup setup(provider, actions, nullptr);
    setup.show();
    EXPECT_EQ(shownButtons(setup), (std::vector<std::string>{"Not Now", "Enable Wi-Fi Names"}));
    EXPECT_TRUE(showsText(setup, "Without names"));

    shown(setup, "Enable Wi-Fi Names")->click();
    EXPECT_EQ(calls, std::vector<std::string>{"enable"});
    EXPECT_FALSE(showsText(setup, "Without names")) << "names are on now";
    EXPECT_EQ(shownButtons(setup),
              (std::vector<std::string>{"Not Now", "Location Settings", "Check Access"}));

    // Granting elsewhere, then checking, turns the row into Continue.
    location.currentStatus = 3;
    // No refresh is called here: the button's own click has to make the provider read the new
    // status.
    shown(setup, "Check Access")->click();
    EXPECT_EQ(shownButtons(setup), std::vector<std::string>{"Continue"});
    shown(setup, "Continue")->click();
    EXPECT_EQ(calls, (std::vector<std::string>{"enable", "complete"}));
}

TEST_F(WiFiNamesViewsTest, SettingsShowTheSwitchAndThePermissionState) {
    location.currentStatus = 0;
    WiFiNamesSettings settings(provider, nullptr);
    settings.show();
    auto* toggle = settings.findChild<QCheckBox*>();
    ASSERT_NE(toggle, nullptr);
    EXPECT_EQ(toggle->text(), "Include Wi-Fi network names");
    // Names are still off, so the undecided permission is not brought up yet.
    EXPECT_TRUE(shownButtons(settings).empty());

    toggle->click();
    EXPECT_TRUE(provider.enabled());
    EXPECT_EQ(shownButtons(settings), std::vector<std::string>{"Location Settings"});

    location.currentStatus = 3;
    provider.refresh();
    EXPECT_TRUE(shownButtons(settings).empty());
    bool granted = false;
    for (QLabel* label : settings.findChildren<QLabel*>()) {
        // The text alone is not enough, since a label kept hidden for another state must not
        // count.
        granted = granted || (label->isVisibleTo(&settings) &&
                              label->text() == WiFiDetailsProvider::grantedText);
    }
    EXPECT_TRUE(granted);
}

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune
