#pragma once

#include <QAction>

namespace kestrune {

class UpdateController;

// The "Check for Updates…" command, in the first menu and in the settings' updates section:
// shown only while this build may update, enabled while the updater can check, and asking the
// updater for a check. It follows the controller's changes.
class CheckForUpdatesButton final : public QAction {
    Q_OBJECT

public:
    explicit CheckForUpdatesButton(UpdateController& updater, QObject* parent = nullptr);

private:
    void refresh();

    UpdateController& updater_;
};

} // namespace kestrune
