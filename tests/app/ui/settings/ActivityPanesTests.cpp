/*
 * Checks two settings panes, each with a switch over an activity monitor: a click has to reach the
 * monitor, and the pane has to follow the monitor's state. The monitors are real and run on fake
 * system sources, stored preferences in memory and a clock moved by hand.
 */
#include "app/activity/BatteryActivityMonitor.h"
#include "app/activity/EnvironmentActivityMonitor.h"
#include "app/ui/settings/BatteryHistorySettings.h"
#include "app/ui/settings/EnvironmentHistorySettings.h"
#include "core/platform/Clock.h"
#include "support/FakeDisplays.h"
#include "support/FakeLowPowerMode.h"
#include "support/FakePowerSources.h"
#include "support/FakeSystemEvents.h"
#include "support/FakeThermal.h"
#include "support/FakeVolumes.h"
#include "support/ManualDelays.h"
#include "support/MemoryPreferences.h"

#include <QCheckBox>
#include <QLabel>

#include <gtest/gtest.h>

namespace kestrune {
namespace {
namespace KESTRUNE_THIS_FILE {

// The texts of a pane's visible labels, top to bottom.
QStringList visibleTexts(const QWidget& pane) {
    QStringList texts;
    for (const QLabel* label : pane.findChildren<QLabel*>()) {
        // The panes are never shown here, so isVisible() would be false for every label.
        // isVisibleTo() tells whether the label would show if its pane did.
        if (label->isVisibleTo(&pane) && !label->text().isEmpty()) {
            texts << label->text();
        }
    }
    return texts;
}

class ActivityPanesTest : public ::testing::Test {
protected:
    // Runs out the delays that are still waiting. A destructor's body runs before the members are
    // destroyed, so the clock and the fakes are still there.
    ~ActivityPanesTest() override { delays.advance(60); }

    MemoryPreferences preferences;
    FakeSystemEvents events;
    FakePowerSources sources;
    FakeLowPowerMode lowPower;
    // Must stay above the delays, which are built on it.
    ManualClock clock{Date(1000), 0};
    ManualDelays delays{clock};
};

TEST_F(ActivityPanesTest, TheBatterySwitchWritesTheMonitorAndTheStatusRowFollowsIt) {
    // Not started, as while recording is paused.
    BatteryActivityMonitor monitor(preferences, events, sources, lowPower, clock, delays);
    BatteryHistorySettings pane(monitor);
    auto* toggle = pane.findChild<QCheckBox*>();
    ASSERT_NE(toggle, nullptr);
    EXPECT_EQ(toggle->text(), "Power and battery changes");
    EXPECT_TRUE(toggle->isChecked());

    toggle->click();
    EXPECT_FALSE(monitor.enabled());
    // With the monitor off the status row is hidden, leaving the title and the description. The
    // whole list is compared, so a row left behind would fail.
    EXPECT_EQ(visibleTexts(pane),
              (QStringList{"Battery History", "Includes the power-saver profile, charging, and "
                                              "low battery."}));
    toggle->click();
    EXPECT_TRUE(monitor.enabled());
    EXPECT_TRUE(visibleTexts(pane).contains(QString::fromStdString(monitor.status())));
}

TEST_F(ActivityPanesTest, TheEnvironmentPaneHasOnlyItsSwitch) {
    FakeVolumes volumes;
    FakeDisplays displays;
    FakeThermal thermal;
    EnvironmentActivityMonitor monitor(preferences, events, volumes, displays, thermal, clock,
                                       delays);
    EnvironmentHistorySettings pane(monitor);
    const QList<QCheckBox*> toggles = pane.findChildren<QCheckBox*>();
    ASSERT_EQ(toggles.size(), 1);
    EXPECT_EQ(toggles[0]->text(), "Drives, displays, and thermal pressure");
    EXPECT_EQ(visibleTexts(pane), QStringList{"Environment History"});

    toggles[0]->click();
    EXPECT_FALSE(monitor.enabled());
    // The click has to pass through the monitor into the stored preferences.
    EXPECT_EQ(preferences.boolValue(EnvironmentActivityMonitor::enabledKey), false);
    // The other direction: the monitor is changed directly, and the switch must follow without a
    // click.
    monitor.setEnabled(true);
    EXPECT_TRUE(toggles[0]->isChecked());
}

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune
