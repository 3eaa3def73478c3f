#pragma once

#include <QWidget>

class QAbstractButton;
class QLabel;

namespace kestrune {

class GnomeShellExtensions;

// The GNOME integration's line: "GNOME Integration" with the extension's state, what goes
// unrecorded while it is not on, and the "Turn On GNOME Integration" button while it is off.
// Hidden off GNOME. Follows the shell as it changes; in the settings and the coverage sheet.
class GnomeIntegrationStatus final : public QWidget {
    Q_OBJECT

public:
    // `extensions` must outlive the widget.
    explicit GnomeIntegrationStatus(GnomeShellExtensions& extensions, QWidget* parent = nullptr);

    QLabel& state() const { return *state_; }
    QLabel& detail() const { return *detail_; }
    QAbstractButton& turnOn() const { return *turnOn_; }

private:
    void refresh();

    GnomeShellExtensions& extensions_;
    QLabel* state_;
    QLabel* detail_;
    QAbstractButton* turnOn_;
};

} // namespace kestrune
