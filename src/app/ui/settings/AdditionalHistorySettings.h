#pragma once

#include "app/platform/Icons.h"

#include <QWidget>

#include <functional>
#include <string>
#include <vector>

class QCheckBox;
class QLabel;
class QVBoxLayout;

namespace kestrune {

class AdditionalHistoryOptions;
class FilePanels;

// The package managers a capture reads on this computer, as shown; runs on the background pool.
using PackageManagerProbe = std::function<std::vector<std::string>()>;

// The line under the package switch, naming the package managers a capture reads, given those
// found here.
std::string packageChangesDescription(const std::vector<std::string>& managers);

// The "Additional History" section: the package and diagnostic-report switches, the button that
// chooses configuration files through `panels`, and one row per tracked file with its remove
// button. Follows the options as they change; disables nothing. `findPackageManagers` defaults to
// looking at this computer's package databases.
class AdditionalHistorySettings final : public QWidget {
    Q_OBJECT

public:
    AdditionalHistorySettings(AdditionalHistoryOptions& options, FilePanels& panels,
                              QWidget* parent = nullptr, const Icons& icons = standardIcons(),
                              PackageManagerProbe findPackageManagers = {});

private:
    void refresh();
    void refreshFiles();

    AdditionalHistoryOptions& options_;
    FilePanels& panels_;
    const Icons& icons_;
    QCheckBox* homebrew_;
    QLabel* packageManagers_;
    QCheckBox* diagnostics_;
    QVBoxLayout* files_;
};

} // namespace kestrune
