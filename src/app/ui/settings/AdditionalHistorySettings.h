#pragma once

#include "app/platform/Icons.h"

#include <QWidget>

class QCheckBox;
class QVBoxLayout;

namespace kestrune {

class AdditionalHistoryOptions;
class FilePanels;

// The "Additional History" section: the Homebrew and diagnostic-report switches, the button that
// chooses configuration files through `panels`, and one row per tracked file with its remove
// button. Follows the options as they change; disables nothing.
class AdditionalHistorySettings final : public QWidget {
    Q_OBJECT

public:
    AdditionalHistorySettings(AdditionalHistoryOptions& options, FilePanels& panels,
                              QWidget* parent = nullptr, const Icons& icons = standardIcons());

private:
    void refresh();
    void refreshFiles();

    AdditionalHistoryOptions& options_;
    FilePanels& panels_;
    const Icons& icons_;
    QCheckBox* homebrew_;
    QCheckBox* diagnostics_;
    QVBoxLayout* files_;
};

} // namespace kestrune
