/*
 * Keeps a checkbox and a status line in step with a battery monitor that holds the real state. A
 * click goes to the monitor, and the monitor's own signals come back through refresh(), which
 * redraws both rows from its current values. The widget stores no setting itself, so a change made
 * elsewhere shows up here in the same way as a click.
 */
#include "app/ui/settings/BatteryHistorySettings.h"

#include "app/activity/BatteryActivityMonitor.h"
#include "app/platform/Translated.h"
#include "app/ui/settings/ActivityPaneRows.h"

#include <QCheckBox>
#include <QSignalBlocker>

namespace kestrune {

BatteryHistorySettings::BatteryHistorySettings(BatteryActivityMonitor& monitor, QWidget* parent)
    : QWidget(parent), monitor_(monitor) {
    SettingsSection* section = SettingsSection::filling(*this, translated("Battery History"),
                                                        SettingsSection::Header::heading);
    toggle_ = new QCheckBox(translated("Power and battery changes"), section);
    status_ = new SecondaryLabel(QString(), section);
    section->addRow(toggle_);
    section->addRow(status_);
    section->addRow(new SecondaryLabel(
        translated("Includes the power-saver profile, charging, and low battery."), section));

    connect(toggle_, &QCheckBox::toggled, this, [this](bool on) { monitor_.setEnabled(on); });
    connect(&monitor_, &BatteryActivityMonitor::enabledChanged, this,
            &BatteryHistorySettings::refresh);
    connect(&monitor_, &BatteryActivityMonitor::statusChanged, this,
            &BatteryHistorySettings::refresh);
    // The monitor signals only changes, so the first state has to be read here.
    refresh();
}

void BatteryHistorySettings::refresh() {
    // Without the blocker, setChecked() would emit toggled and send the monitor's own value back
    // to it through setEnabled().
    const QSignalBlocker quiet(toggle_);
    toggle_->setChecked(monitor_.enabled());
    const std::optional<std::string> status =
        batteryStatusRow(monitor_.enabled(), monitor_.status());
    status_->setText(QString::fromStdString(status.value_or("")));
    // With no status to tell, the row is emptied and hidden.
    status_->setVisible(status.has_value());
}

} // namespace kestrune
