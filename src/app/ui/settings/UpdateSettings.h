#pragma once

#include <QWidget>

class QAbstractButton;
class QCheckBox;

namespace kestrune {

class ErrorNote;
class UpdateController;

// The "App Updates" section of the settings: hidden unless this build may update. While the
// updater runs, its two automatic settings and the check command; the download switch is off
// limits while automatic checks are off. The switches write into the updater and show only what
// it reports back. A failed start shows its error in red.
class UpdateSettings final : public QWidget {
    Q_OBJECT

public:
    explicit UpdateSettings(UpdateController& updater, QWidget* parent = nullptr);

private:
    void refresh();

    UpdateController& updater_;
    QCheckBox* automaticChecks_;
    QCheckBox* automaticDownloads_;
    QAbstractButton* check_;
    ErrorNote* error_;
};

} // namespace kestrune
