/*
 * Drives the connection history pane through a real widget and judges it by the texts and switches
 * a user would meet. Both tests start the fixture's monitor first, then build the pane on it and
 * on the fixture's event source. Clicks travel from a switch into the monitor and come back as
 * changed rows, while an application activation makes a shown pane look at the Bluetooth
 * permission again.
 */
#include "app/activity/ConnectionMonitorFixture.h"
#include "app/ui/settings/ConnectionHistorySettings.h"

#include <QCheckBox>
#include <QLabel>

namespace kestrune {
namespace {
namespace KESTRUNE_THIS_FILE {

class ConnectionHistorySettingsTest : public ConnectionMonitorTest {
protected:
    // The texts of the pane's visible status rows, top to bottom.
    QStringList visibleTexts(const QWidget& pane) const {
        QStringList texts;
        for (const QLabel* label : pane.findChildren<QLabel*>()) {
            // Visibility is asked relative to the pane, so a label counts even while the pane
            // itself has not been shown. Without that, the check on the hidden pane would pass for
            // the wrong reason.
            if (label->isVisibleTo(&pane) && !label->text().isEmpty()) {
                texts << label->text();
            }
        }
        return texts;
    }
};

TEST_F(ConnectionHistorySettingsTest, TheShownPaneRereadsBluetoothOnEachActivation) {
    start();
    ConnectionHistorySettings pane(*monitor, &events);
    const QString denied = "Bluetooth permission is unavailable. Review Bluetooth access in "
                           "system settings.";
    // Changed after the pane was built, so the denied text can come only from a later reading.
    permission.value = BluetoothPermission::denied;

    // Hidden, the pane leaves the monitor alone.
    events.postApplicationBecameActive();
    EXPECT_FALSE(visibleTexts(pane).contains(denied));

    pane.show();
    events.postApplicationBecameActive();
    EXPECT_TRUE(visibleTexts(pane).contains(denied));
}

TEST_F(ConnectionHistorySettingsTest, SwitchesWriteTheMonitorAndTheRowsFollow) {
    start();
    int namesMade = 0;
    QWidget* names = nullptr;
    ConnectionHistorySettings pane(*monitor, &events, [&](QWidget* parent) {
        ++namesMade;
        // The pane passes itself or one of its widgets as parent, which then owns the new widget;
        // the test keeps a plain pointer to look at it.
        names = new QWidget(parent);
        return names;
    });
    pane.show();
    ASSERT_EQ(namesMade, 1);
    EXPECT_TRUE(names->isVisible());

    QCheckBox* network = nullptr;
    for (QCheckBox* box : pane.findChildren<QCheckBox*>()) {
        if (box->text() == "Network connection changes") {
            network = box;
        }
    }
    // Stops here if no switch bears that exact text, since the click below would go through a null
    // pointer.
    ASSERT_NE(network, nullptr);
    network->click();
    EXPECT_FALSE(monitor->networkEnabled());
    EXPECT_FALSE(names->isVisible());
    EXPECT_TRUE(visibleTexts(pane).contains("Bluetooth covers the paired devices BlueZ reports."));
}

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune
