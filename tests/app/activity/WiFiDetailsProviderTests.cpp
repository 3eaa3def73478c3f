#include "app/activity/WiFiDetailsProvider.h"

#include "support/MemoryPreferences.h"
#include "support/ScriptedLocationPermission.h"
#include "support/ScriptedWiFiDetails.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace kestrune {
namespace {
namespace KESTRUNE_THIS_FILE {

using Permission = LocationPermission;
const std::string key = WiFiDetailsProvider::namesKey;

class WiFiDetailsProviderTest : public ::testing::Test {
protected:
    // Built on demand because a test has to script the permission and preferences before the
    // constructor sees them. The callback is attached afterwards, so changes counts reports from
    // this point on.
    WiFiDetailsProvider& make() {
        provider = std::make_unique<WiFiDetailsProvider>(preferences, location, details);
        provider->setChanged([this] { ++changes; });
        return *provider;
    }

    MemoryPreferences preferences;
    ScriptedLocationPermission location;
    ScriptedWiFiDetails details;
    // Declared after the three objects it is built from, so it is destroyed before them.
    std::unique_ptr<WiFiDetailsProvider> provider;
    int changes = 0;
};

TEST_F(WiFiDetailsProviderTest, StartsFromTheStoredSwitchWithoutAskingAnything) {
    struct Case {
        PreferenceValues stored;
        bool enabled;
        std::string status;
    };
    // The permission is granted in all three rows, so the switch alone decides. A stored text such
    // as "yes" is not taken as a boolean and counts as off, which leaves the status empty.
    const Case cases[] = {
        {{}, false, ""},
        {{{key, PreferenceValue{std::string("yes")}}}, false, ""},
        {{{key, PreferenceValue{true}}}, true, WiFiDetailsProvider::grantedText},
    };
    for (const Case& c : cases) {
        MemoryPreferences stored(c.stored);
        ScriptedLocationPermission granted;
        granted.currentStatus = Permission::authorized;
        WiFiDetailsProvider provider(stored, granted, details);
        EXPECT_EQ(provider.enabled(), c.enabled);
        EXPECT_EQ(provider.status(), c.status);
        EXPECT_TRUE(provider.permissionGranted());
        EXPECT_EQ(granted.requests + granted.locationPanes, 0);
        EXPECT_EQ(stored.writes(key), 0);
    }
}

TEST_F(WiFiDetailsProviderTest, SwitchingOnAsksOrOpensTheSettingsByPermission) {
    struct Case {
        int status;
        bool services;
        bool paneOpens;
        int requests;
        int panes;
        int systemSettings;
        bool granted;
    };
    // A request is made just where the status is undetermined and location services are on.
    // Services being off outranks the status: the last row is undetermined too, yet it makes no
    // request. There the pane is tried and fails to open, so the system settings follow, giving 0
    // requests, 1 pane and 1 system settings. Permission while in use is not enough and is handled
    // like a denial.
    const Case cases[] = {
        {Permission::notDetermined, true, true, 1, 0, 0, false},
        {Permission::authorized, true, true, 0, 0, 0, true},
        {Permission::denied, true, true, 0, 1, 0, false},
        {Permission::restricted, true, true, 0, 1, 0, false},
        {Permission::authorizedWhenInUse, true, true, 0, 1, 0, false},
        {Permission::authorized, false, true, 0, 1, 0, false},
        {Permission::notDetermined, false, false, 0, 1, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.status << " services " << c.services);
        ScriptedLocationPermission asked;
        asked.currentStatus = c.status;
        asked.services = c.services;
        asked.paneOpens = c.paneOpens;
        int reports = 0;
        MemoryPreferences fresh;
        WiFiDetailsProvider provider(fresh, asked, details);
        provider.setChanged([&reports] { ++reports; });

        provider.setEnabled(true);

        // The switch is stored as on even where the permission is still missing; the two are kept
        // apart.
        EXPECT_EQ(fresh.boolValue(key), true);
        EXPECT_EQ(asked.requests, c.requests);
        EXPECT_EQ(asked.locationPanes, c.panes);
        EXPECT_EQ(asked.systemSettings, c.systemSettings);
        EXPECT_EQ(provider.permissionGranted(), c.granted);
        EXPECT_EQ(provider.status(),
                  c.granted ? WiFiDetailsProvider::grantedText : WiFiDetailsProvider::missingText);
        EXPECT_EQ(reports, 1);
    }
}

TEST_F(WiFiDetailsProviderTest, SettingTheCurrentValueDoesNothing) {
    WiFiDetailsProvider& p = make();
    // With nothing stored the switch is already off, so this call must not write, report or
    // prompt.
    p.setEnabled(false);
    EXPECT_EQ(preferences.writes(key), 0);
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(location.requests + location.locationPanes, 0);
}

TEST_F(WiFiDetailsProviderTest, SwitchingOffWritesAndReportsButKeepsTheStatus) {
    location.currentStatus = Permission::authorized;
    WiFiDetailsProvider& p = make();
    p.setEnabled(true);
    ASSERT_EQ(p.status(), WiFiDetailsProvider::grantedText);

    p.setEnabled(false);
    EXPECT_EQ(preferences.boolValue(key), false);
    // One report for switching on and one for switching off.
    EXPECT_EQ(changes, 2);
    // Switching off leaves the old text in place; it becomes empty when refresh() works it out
    // again.
    EXPECT_EQ(p.status(), WiFiDetailsProvider::grantedText);
    p.refresh();
    EXPECT_EQ(p.status(), "");
}

TEST_F(WiFiDetailsProviderTest, AnAnswerOfThePermissionRefreshesAndReportsAfterwards) {
    WiFiDetailsProvider& p = make();
    p.setEnabled(true);
    ASSERT_EQ(location.requests, 1);
    location.answer(Permission::authorized);
    // The answer is handled through a posted event, so the count is still the 1 from switching on
    // until the events are sent.
    EXPECT_EQ(changes, 1);
    QCoreApplication::sendPostedEvents();
    EXPECT_TRUE(p.permissionGranted());
    EXPECT_EQ(p.status(), WiFiDetailsProvider::grantedText);
    EXPECT_EQ(changes, 2);
}

TEST_F(WiFiDetailsProviderTest, ContextsCarryTheNameOnlyWhenSwitchedOnAndAuthorised) {
    // 2437 MHz lies in the 2.4 GHz band, where the channel is (2437 - 2407) / 5 = 6.
    details.readings["wlan0"] = WiFiReading{.interfaceName = "wlan0",
                                            .ssid = "Home",
                                            .frequencyMHz = 2437,
                                            .signalDBM = -67,
                                            .bitrateMbps = 866.0};
    location.currentStatus = Permission::authorized;
    location.services = false;
    WiFiDetailsProvider& p = make();
    // With the switch off the context still exists and lacks just the network name.
    EXPECT_EQ(
        p.context("wlan0"),
        (WiFiContext{.band = "2.4 GHz", .channel = 6, .signalDBM = -67, .linkRateMbps = 866.0}));
    p.setEnabled(true);
    // The system-wide switch is off, yet the name is read: only the status counts here.
    EXPECT_FALSE(p.permissionGranted());
    EXPECT_EQ(p.context("wlan0")->networkName, "Home");
    // No refresh is needed: the next context already follows the changed status.
    location.currentStatus = Permission::denied;
    EXPECT_EQ(p.context("wlan0")->networkName, std::nullopt);
    // No reading is scripted for wlan1, so there is no context at all, not an empty one.
    EXPECT_EQ(p.context("wlan1"), std::nullopt);
}

TEST(UnrestrictedLocationTest, LinuxAlwaysGrantsNames) {
    UnrestrictedLocation location;
    EXPECT_EQ(location.status(), LocationPermission::authorized);
    EXPECT_TRUE(location.servicesEnabled());
}

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune
