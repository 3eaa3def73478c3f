/*
 * Keeps a group of update controls in step with an UpdateController. A user's toggle is written to
 * the controller, and refresh() then reads everything back; the controller's own signals lead to
 * the same refresh(). The check button holds no logic: it forwards clicks to an action and copies
 * that action's enabled state.
 */
#include "app/ui/settings/UpdateSettings.h"

#include "app/model/UpdateController.h"
#include "app/platform/Translated.h"
#include "app/ui/kit/ActionButton.h"
#include "app/ui/settings/CheckForUpdatesButton.h"
#include "app/ui/settings/SettingsSection.h"

#include <QCheckBox>
#include <QSignalBlocker>

namespace kestrune {

UpdateSettings::UpdateSettings(UpdateController& updater, QWidget* parent)
    : QWidget(parent), updater_(updater) {
    SettingsSection* section = SettingsSection::filling(*this, translated("App Updates"),
                                                        SettingsSection::Header::heading);
    automaticChecks_ = new QCheckBox(translated("Automatically check for updates"), section);
    automaticChecks_->setObjectName("automaticChecks");
    automaticDownloads_ =
        new QCheckBox(translated("Automatically download and install updates"), section);
    automaticDownloads_->setObjectName("automaticDownloads");
    auto* command = new CheckForUpdatesButton(updater_, this);
    check_ = new ActionButton(command->text(), section);
    check_->setObjectName("checkForUpdates");
    error_ = new ErrorNote(section);
    error_->setObjectName("updateError");
    section->addRow(automaticChecks_);
    section->addRow(automaticDownloads_);
    section->addRow(check_);
    section->addRow(error_);

    // The switches show what the updater reports, so each write is followed by a redraw: a
    // setting the updater did not take springs back.
    connect(automaticChecks_, &QCheckBox::toggled, this, [this](bool on) {
        updater_.setAutomaticChecks(on);
        refresh();
    });
    connect(automaticDownloads_, &QCheckBox::toggled, this, [this](bool on) {
        updater_.setAutomaticDownloads(on);
        refresh();
    });
    // The action does the work, and the button borrows its text once, at construction.
    connect(check_, &QAbstractButton::clicked, command, &QAction::trigger);
    connect(command, &QAction::changed, check_,
            [this, command] { check_->setEnabled(command->isEnabled()); });
    // changed() reports only later changes, so the initial state has to be copied by hand.
    check_->setEnabled(command->isEnabled());
    // The signals can share one loop because their member pointers have the same type.
    for (auto signal :
         {&UpdateController::availableChanged, &UpdateController::connectedChanged,
          &UpdateController::automaticChecksChanged, &UpdateController::automaticDownloadsChanged,
          &UpdateController::errorChanged}) {
        connect(&updater_, signal, this, &UpdateSettings::refresh);
    }
    refresh();
}

void UpdateSettings::refresh() {
    setVisible(updater_.available());
    const bool connected = updater_.connected();
    {
        // toggled() also fires on setChecked(); unblocked, showing the controller's value would
        // write it back and enter refresh() again.
        const QSignalBlocker quiet(automaticChecks_);
        automaticChecks_->setChecked(updater_.automaticChecks());
    }
    {
        const QSignalBlocker quiet(automaticDownloads_);
        automaticDownloads_->setChecked(updater_.automaticDownloads());
    }
    // Only the enabled state depends on automatic checks; the tick still shows the stored download
    // setting.
    automaticDownloads_->setEnabled(updater_.automaticChecks());
    for (QWidget* row :
         {static_cast<QWidget*>(automaticChecks_), static_cast<QWidget*>(automaticDownloads_),
          static_cast<QWidget*>(check_)}) {
        row->setVisible(connected);
    }
    // The error is set apart from the rows above, so it can show while the updater is not
    // connected.
    error_->setError(updater_.error());
}

} // namespace kestrune
