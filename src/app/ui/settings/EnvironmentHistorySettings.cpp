/*
 * Ties one checkbox to an environment monitor in both directions: clicks set the monitor, and its
 * change signal sets the box.
 */
#include "app/ui/settings/EnvironmentHistorySettings.h"

#include "app/activity/EnvironmentActivityMonitor.h"
#include "app/platform/Translated.h"
#include "app/ui/settings/SettingsSection.h"

#include <QCheckBox>
#include <QSignalBlocker>

namespace kestrune {

EnvironmentHistorySettings::EnvironmentHistorySettings(EnvironmentActivityMonitor& monitor,
                                                       QWidget* parent)
    : QWidget(parent), monitor_(monitor) {
    SettingsSection* section = SettingsSection::filling(*this, translated("Environment History"),
                                                        SettingsSection::Header::heading);
    toggle_ = new QCheckBox(translated("Drives, displays, and thermal pressure"), section);
    // Set before toggled is connected, so showing the starting value does not call setEnabled().
    toggle_->setChecked(monitor_.enabled());
    section->addRow(toggle_);
    connect(toggle_, &QCheckBox::toggled, this, [this](bool on) { monitor_.setEnabled(on); });
    connect(&monitor_, &EnvironmentActivityMonitor::enabledChanged, this, [this] {
        // Here the connection exists, so the signal has to be blocked or the monitor's value would
        // be written back to it.
        const QSignalBlocker quiet(toggle_);
        toggle_->setChecked(monitor_.enabled());
    });
}

} // namespace kestrune
