/*
 * Shows two recording switches and their status rows for one connection monitor, with room for
 * Wi-Fi name controls made by the caller. Clicks go straight to the monitor; its signals lead to
 * refresh(), which redraws every row from the monitor's state, so nothing is remembered here. The
 * row texts and the visibility of the Wi-Fi controls are decided by connectionPaneRows().
 */
#include "app/ui/settings/ConnectionHistorySettings.h"

#include "app/activity/ConnectionActivityMonitor.h"
#include "app/platform/SystemEvents.h"
#include "app/platform/Translated.h"
#include "app/ui/kit/ReadingOrder.h"
#include "app/ui/settings/ActivityPaneRows.h"
#include "app/ui/settings/SettingsSection.h"

#include <QCheckBox>
#include <QSignalBlocker>

namespace kestrune {

ConnectionHistorySettings::ConnectionHistorySettings(ConnectionActivityMonitor& monitor,
                                                     SystemEvents* events,
                                                     const WiFiNamesMaker& wifiNames,
                                                     QWidget* parent)
    : QWidget(parent), monitor_(monitor) {
    SettingsSection* section = SettingsSection::filling(*this, translated("Connection History"),
                                                        SettingsSection::Header::heading);
    network_ = new QCheckBox(translated("Network connection changes"), section);
    wifiStatus_ = new SecondaryLabel(QString(), section);
    bluetooth_ = new QCheckBox(translated("Bluetooth activity"), section);
    bluetoothStatus_ = new SecondaryLabel(QString(), section);
    section->addRow(network_);
    section->addRow(wifiStatus_);
    // Without a maker wifiNames_ stays null, which is why refresh() tests it before use.
    if (wifiNames) {
        wifiNames_ = wifiNames(section);
        section->addRow(wifiNames_);
    }
    section->addRow(bluetooth_);
    section->addRow(bluetoothStatus_);
    section->addRow(new SecondaryLabel(
        translated("Bluetooth covers the paired devices BlueZ reports."), section));
    // The Wi-Fi names' controls are made after the Bluetooth switch below them.
    followReadingOrder(*this);

    connect(network_, &QCheckBox::toggled, this,
            [this](bool on) { monitor_.setNetworkEnabled(on); });
    connect(bluetooth_, &QCheckBox::toggled, this,
            [this](bool on) { monitor_.setBluetoothEnabled(on); });
    // The loop variable has a single type, so a signal added to this list must have the same
    // signature as the others.
    for (auto signal : {&ConnectionActivityMonitor::networkEnabledChanged,
                        &ConnectionActivityMonitor::bluetoothEnabledChanged,
                        &ConnectionActivityMonitor::wifiStatusChanged,
                        &ConnectionActivityMonitor::bluetoothStatusChanged}) {
        connect(&monitor_, signal, this, &ConnectionHistorySettings::refresh);
    }
    if (events) {
        connect(events, &SystemEvents::applicationBecameActive, this, [this] {
            // The signal comes on every activation, even while the pane is hidden; the test limits
            // the Bluetooth re-read to when someone can see the result.
            if (isVisible()) {
                monitor_.refreshBluetooth();
            }
        });
    }
    refresh();
}

// Redraws everything whichever signal came, so the rows cannot mix old and new readings of the two
// switches.
void ConnectionHistorySettings::refresh() {
    const ConnectionPaneRows rows =
        connectionPaneRows(monitor_.networkEnabled(), monitor_.wifiStatus(),
                           monitor_.bluetoothEnabled(), monitor_.bluetoothStatus());
    {
        // Both blockers last to the end of this scope. Without them, setting the boxes would emit
        // toggled and call the monitor's setters from within its own change signal.
        const QSignalBlocker quietNetwork(network_);
        const QSignalBlocker quietBluetooth(bluetooth_);
        network_->setChecked(monitor_.networkEnabled());
        bluetooth_->setChecked(monitor_.bluetoothEnabled());
    }
    wifiStatus_->setText(QString::fromStdString(rows.wifiStatus.value_or("")));
    wifiStatus_->setVisible(rows.wifiStatus.has_value());
    if (wifiNames_) {
        wifiNames_->setVisible(rows.wifiNames);
    }
    bluetoothStatus_->setText(QString::fromStdString(rows.bluetoothStatus.value_or("")));
    bluetoothStatus_->setVisible(rows.bluetoothStatus.has_value());
}

} // namespace kestrune
