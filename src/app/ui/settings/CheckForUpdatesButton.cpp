/*
 * A menu action that mirrors an update controller: its visibility and enabled state are re-read on
 * each controller signal, and triggering it only passes the request on.
 */
#include "app/ui/settings/CheckForUpdatesButton.h"

#include "app/model/UpdateController.h"
#include "app/platform/Translated.h"

namespace kestrune {

CheckForUpdatesButton::CheckForUpdatesButton(UpdateController& updater, QObject* parent)
    : QAction(translated("Check for Updates…"), parent), updater_(updater) {
    // Keeps Qt from guessing a menu role from the translated text on macOS.
    setMenuRole(QAction::ApplicationSpecificRole);
    connect(this, &QAction::triggered, &updater_, [this] { updater_.checkForUpdates(); });
    connect(&updater_, &UpdateController::availableChanged, this, &CheckForUpdatesButton::refresh);
    connect(&updater_, &UpdateController::canCheckChanged, this, &CheckForUpdatesButton::refresh);
    refresh();
}

void CheckForUpdatesButton::refresh() {
    setVisible(updater_.available());
    setEnabled(updater_.canCheck());
}

} // namespace kestrune
