/*
 * Pins the rules behind the preferences window that need no widget: footer lines, percentages,
 * enabled states, section order and which status rows appear. Each test passes plain values to a
 * free function and compares the returned text, flag or list, so no state is carried from one test
 * to the next. Where a rule has several inputs, a table of cases varies them and names or prints
 * the failing one.
 */
#include "app/ui/kit/Formats.h"
#include "app/ui/settings/ActivityPaneRows.h"
#include "app/ui/settings/PreferencesLogic.h"

#include <unicode/timezone.h>

#include <gtest/gtest.h>

#include <memory>

namespace kestrune {
namespace {
namespace KESTRUNE_THIS_FILE {

using S = PreferencesSection;

TEST(PreferencesLogic, TheScheduleFooterFollowsTheSchedule) {
    // createTimeZone hands ownership to the caller, hence the unique_ptr. A fixed zone keeps the
    // expected text independent of the machine's own zone.
    const std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createTimeZone("UTC"));
    const Date due(800000000);
    using Lines = std::vector<std::string>;
    // A due date is passed although the schedule is manual, which shows that the schedule decides
    // and the date is ignored.
    EXPECT_EQ(scheduleFooter(CaptureSchedule::manual, due, *zone),
              Lines{"Use Check Now to capture manually."});
    EXPECT_EQ(scheduleFooter(CaptureSchedule::hourly, due, *zone),
              (Lines{"Next capture due: " + Formats::abbreviatedDateTime(due, *zone),
                     "Keep Kestrune running to record changes."}));
    // With no due date the first line is left out and the reminder to keep running stays.
    EXPECT_EQ(scheduleFooter(CaptureSchedule::daily, std::nullopt, *zone),
              Lines{"Keep Kestrune running to record changes."});
}

TEST(PreferencesLogic, TheListingPercentageIsRoundedToAWholeNumber) {
    // The percentages are relative to a size of 13. For 14, 1400 / 13 is about 107.7 and gives
    // 108; for 20, 2000 / 13 is about 153.8 and gives 154. Cutting off the fraction would give 107
    // and 153, so these two sizes tell rounding from truncation.
    const std::pair<std::int64_t, std::int64_t> cases[] = {
        {13, 100}, {14, 108}, {20, 154}, {26, 200}};
    for (const auto& [size, percent] : cases) {
        EXPECT_EQ(listingPercentage(size), percent) << size;
    }
    EXPECT_EQ(listingTextLabel(14), "Listing text: 108%");
}

TEST(PreferencesLogic, TheFolderButtonIgnoresCapturesWhileImportFollowsBusy) {
    const SettingsWorkState ready{.loaded = true, .busy = false};
    // A capture or the folder sheet make the model busy without disabling the folder button.
    const SettingsWorkState scanning{.loaded = true, .busy = true};
    // Being busy alone separates the two buttons: the folder button stays on and the import button
    // goes off.
    EXPECT_TRUE(monitoredFoldersEnabled(ready));
    EXPECT_TRUE(importRecentHistoryEnabled(ready));
    EXPECT_TRUE(monitoredFoldersEnabled(scanning));
    EXPECT_FALSE(importRecentHistoryEnabled(scanning));

    // Each state here is busy as well, so the import button would be off in any case. The folder
    // button is the real subject: busy does not disable it, so the other flag in the row has to.
    const struct {
        const char* name;
        SettingsWorkState state;
    } blocking[] = {
        {"not loaded", {.loaded = false, .busy = true}},
        {"saving", {.loaded = true, .isSaving = true, .busy = true}},
        {"preparing a snapshot", {.loaded = true, .isPreparingSnapshot = true, .busy = true}},
        {"reading an import", {.loaded = true, .isReadingImport = true, .busy = true}},
        {"snapshot sheet open", {.loaded = true, .saveSnapshotPresented = true, .busy = true}},
        {"checking access", {.loaded = true, .isCheckingRecommendedAccess = true, .busy = true}},
    };
    for (const auto& c : blocking) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(monitoredFoldersEnabled(c.state));
        EXPECT_FALSE(importRecentHistoryEnabled(c.state));
    }
}

TEST(PreferencesLogic, SectionsKeepTheirOrderAndTheUpdatesSectionNeedsAnUpdater) {
    EXPECT_EQ(preferencesSections(true),
              (std::vector<S>{S::monitoredFolders, S::observation, S::recordingAndPrivacy,
                              S::memoryHistory, S::appUpdates, S::connectionHistory,
                              S::additionalHistory, S::environmentHistory, S::batteryHistory,
                              S::readingAndTimeWindow, S::history}));
    // Leaving out the updater removes appUpdates and nothing else; the sections around it close up
    // in the same order.
    EXPECT_EQ(preferencesSections(false),
              (std::vector<S>{S::monitoredFolders, S::observation, S::recordingAndPrivacy,
                              S::memoryHistory, S::connectionHistory, S::additionalHistory,
                              S::environmentHistory, S::batteryHistory, S::readingAndTimeWindow,
                              S::history}));
}

TEST(PreferencesLogic, TheSearchShortcutTexts) {
    EXPECT_EQ(searchShortcutValue(true), "Ctrl+Shift+Space");
    EXPECT_EQ(searchShortcutValue(false),
              "Shortcut unavailable; use the tray icon or Search History…");
}

// A row appears when the switch is on and the status is something other than the plain observing
// text. With the switch off, the same word "Off" that is shown in the row above gives no row, as
// the switch already says it.
TEST(ActivityPaneRows, TheBatteryStatusShowsOnlyWhenItExplainsSomething) {
    const struct {
        bool enabled;
        const char* status;
        bool shown;
    } cases[] = {
        {true, "Observing power and battery changes", false},
        {true, "Observing power mode · no readable internal battery", true},
        {true, "Battery observation unavailable", true},
        {true, "Not observing yet", true},
        {true, "Off", true},
        {false, "Off", false},
    };
    for (const auto& c : cases) {
        const std::optional<std::string> row = batteryStatusRow(c.enabled, c.status);
        EXPECT_EQ(row.has_value(), c.shown) << c.status;
        // The optional is read only where a row is expected, because dereferencing an empty one is
        // undefined.
        if (c.shown) {
            EXPECT_EQ(*row, c.status);
        }
    }
}

// The expected rows hold an optional Wi-Fi text, a flag that follows the network switch, and an
// optional Bluetooth text. A Wi-Fi status is repeated when it says unavailable, in capitals or
// not; with the network switch off it is dropped even then. A Bluetooth status that reports
// observing is dropped, "Off" is kept while its switch is on, and switching Bluetooth off drops
// even the permission text.
TEST(ActivityPaneRows, ConnectionRowsFollowTheSwitchesAndTheStatusTexts) {
    const struct {
        const char* name;
        bool network;
        const char* wifi;
        bool bluetooth;
        const char* bt;
        ConnectionPaneRows rows;
    } cases[] = {
        {"observing",
         true,
         "Observing network changes",
         true,
         "Observing Bluetooth",
         {{}, true, {}}},
        {"wifi unavailable in capitals",
         true,
         "Wi-Fi UNAVAILABLE",
         true,
         "Observing",
         {"Wi-Fi UNAVAILABLE", true, {}}},
        {"wifi unavailable",
         true,
         "Wi-Fi names unavailable",
         true,
         "Bluetooth permission needed",
         {"Wi-Fi names unavailable", true, "Bluetooth permission needed"}},
        {"network off", false, "Wi-Fi unavailable", true, "Off", {{}, false, "Off"}},
        {"bluetooth off", true, "Observing", false, "Bluetooth permission needed", {{}, true, {}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(connectionPaneRows(c.network, c.wifi, c.bluetooth, c.bt), c.rows);
    }
}

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune
