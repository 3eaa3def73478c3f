/*
 * Builds the settings section where a reader switches package and diagnostic recording on or off
 * and picks files to track. The widgets keep no settings of their own: a click writes to the
 * shared options object, and that object's change signals make the section read its values again.
 * The sentence under the package switch starts out general and is replaced when a background
 * search for package managers delivers its result.
 */
#include "app/ui/settings/AdditionalHistorySettings.h"

#include "app/access/AdditionalHistoryOptions.h"
#include "app/platform/BackgroundWork.h"
#include "app/platform/Translated.h"
#include "app/ui/kit/ActionButton.h"
#include "app/ui/kit/LayoutRows.h"
#include "app/ui/kit/RemovablePathRow.h"
#include "app/ui/settings/SettingsSection.h"
#include "core/capture/AdditionalObservations.h"
#include "core/platform/Paths.h"

#include <QCheckBox>
#include <QPointer>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>

namespace kestrune {

// Chooses one of three sentences, with Homebrew tested first so that it wins whatever else was
// found. For example, {"Snap", "Homebrew"} names Homebrew, {"Snap"} gets the last sentence, and an
// empty list gets the one saying that none is installed.
std::string packageChangesDescription(const std::vector<std::string>& managers) {
    // A capture reads dpkg, Flatpak and Snap wherever they appear, and Homebrew's cellars; only a
    // Homebrew found here is worth naming on this platform.
    if (std::find(managers.begin(), managers.end(), "Homebrew") != managers.end()) {
        return translate("Records packages installed, changed and removed through dpkg, Flatpak, "
                         "Snap and Homebrew.");
    }
    if (managers.empty()) {
        return translate("Records packages installed, changed and removed through dpkg, Flatpak "
                         "and Snap. None of them is installed on this computer yet.");
    }
    return translate(
        "Records packages installed, changed and removed through dpkg, Flatpak and Snap.");
}

AdditionalHistorySettings::AdditionalHistorySettings(AdditionalHistoryOptions& options,
                                                     FilePanels& panels, QWidget* parent,
                                                     const Icons& icons,
                                                     PackageManagerProbe findPackageManagers)
    : QWidget(parent), options_(options), panels_(panels), icons_(icons) {
    SettingsSection* section = SettingsSection::filling(*this, translated("Additional History"),
                                                        SettingsSection::Header::heading);
    homebrew_ = new QCheckBox(translated("Package changes"), section);
    // Named once the package databases have been looked for, off the main thread.
    packageManagers_ = new SecondaryLabel(
        translated(
            "Records packages installed, changed and removed through this computer’s package "
            "managers."),
        section);
    diagnostics_ = new QCheckBox(translated("New diagnostic report files"), section);
    section->addRow(homebrew_);
    section->addRow(packageManagers_);
    section->addRow(diagnostics_);
    // No Full Disk Access here: what a report needs is read access to the crash folders.
    section->addRow(new SecondaryLabel(
        translated("Diagnostic reports may require read access to the system’s crash folders."),
        section));
    auto* choose = new ActionButton(translated("Choose Configuration Files"), section);
    section->addRow(choose);
    auto* list = new QWidget(section);
    // The file rows have a layout of their own, so refreshFiles() can empty it without touching
    // the section's other rows.
    files_ = new QVBoxLayout(list);
    files_->setContentsMargins(0, 0, 0, 0);
    section->addRow(list);
    section->addRow(new SecondaryLabel(
        translated(
            "Track changes in selected files up to 1 MB. File contents are read but never saved."),
        section));

    connect(homebrew_, &QCheckBox::toggled, this, [this](bool on) { options_.setHomebrew(on); });
    connect(diagnostics_, &QCheckBox::toggled, this,
            [this](bool on) { options_.setDiagnostics(on); });
    // No row is added here; the list is rebuilt only when filesChanged arrives.
    connect(choose, &QAbstractButton::clicked, this, [this] {
        // Runs on after this handle goes; the options outlive the window.
        QCoro::Task<> adding = options_.addFiles(panels_);
    });
    connect(&options_, &AdditionalHistoryOptions::homebrewChanged, this,
            &AdditionalHistorySettings::refresh);
    connect(&options_, &AdditionalHistoryOptions::diagnosticsChanged, this,
            &AdditionalHistorySettings::refresh);
    connect(&options_, &AdditionalHistoryOptions::filesChanged, this,
            &AdditionalHistorySettings::refreshFiles);
    // The signals connected above report later changes only, so the current values have to be read
    // once here.
    refresh();
    refreshFiles();

    // An empty function selects the real search. The home folder is looked up here, while the
    // lambda is being made, and travels with it, so the search needs nothing from this widget.
    if (!findPackageManagers) {
        findPackageManagers = [home = Paths::home()] {
            return AdditionalObservations::packageManagersFound(home);
        };
    }
    // The callback captures the label alone and not this widget. The probe is moved away here and
    // must not be used afterwards.
    BackgroundWork::deliver(BackgroundWork::run(std::move(findPackageManagers)), packageManagers_,
                            [label = packageManagers_](const std::vector<std::string>& managers) {
                                label->setText(
                                    QString::fromStdString(packageChangesDescription(managers)));
                            });
}

void AdditionalHistorySettings::refresh() {
    // setChecked() emits toggled whenever the state changes, and the constructor's handlers would
    // then write the value just read back into the options. Both blockers last until the end of
    // the function, so they must stand before the two calls.
    const QSignalBlocker quietHomebrew(homebrew_);
    const QSignalBlocker quietDiagnostics(diagnostics_);
    homebrew_->setChecked(options_.homebrew());
    diagnostics_->setChecked(options_.diagnostics());
}

// Rebuilds every row from the options instead of working out what changed; with no files the list
// stays empty. A row's own remove callback may lead here through filesChanged, so the old rows
// must not be destroyed while that callback is still running.
void AdditionalHistorySettings::refreshFiles() {
    removeRowsLater(*files_);
    auto* list = files_->parentWidget();
    for (const std::string& path : options_.files()) {
        // The callback holds its own copy of the path, because it runs long after the loop's
        // reference has gone.
        QWidget* row = removablePathRow(
            path, translated("Stop tracking this file; existing history is retained"),
            // TRANSLATORS: {path} is a file's path, as "/etc/fstab".
            QString::fromStdString(fillIn(translate("Stop tracking {path}"), {{"path", path}})),
            [this, path] { options_.remove(path); }, icons_, list);
        files_->addWidget(row);
    }
}

} // namespace kestrune
