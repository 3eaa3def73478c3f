/*
 * Gathers the reports of the chosen extra history sources into one list. The order is fixed:
 * package managers, then diagnostic folders, then one report per configuration path. The readers
 * run one after another on the same SystemAccess.
 */
#include "core/capture/AdditionalObservations.h"

#include "core/platform/Paths.h"

namespace kestrune::AdditionalObservations {

std::vector<MetadataReport> collect(bool homebrew, bool diagnostics,
                                    const std::vector<std::string>& configurationPaths,
                                    const std::string& home, const SystemAccess& access) {
    std::vector<MetadataReport> reports;
    const PackageSources& packages = access.packages;
    // The 7 covers the single sources: dpkg, two Flatpak folders, snap and three diagnostic
    // folders.
    reports.reserve(packages.cellars.size() + 7 + configurationPaths.size());
    if (homebrew) {
        for (const std::string& folder : packages.cellars) {
            reports.push_back(cellar(folder, access));
        }
        reports.push_back(dpkgPackages(packages.dpkgFolder, access));
        for (const std::string& folder :
             {packages.systemFlatpak, Paths::appending(home, packages.userFlatpak)}) {
            // Flatpak and snap folders that do not exist add no report, whereas a missing cellar
            // still adds one that is complete and empty.
            if (Files::exists(folder, *access.files)) {
                reports.push_back(flatpakInstallation(folder, access));
            }
        }
        if (Files::exists(packages.snapFolder, *access.files)) {
            reports.push_back(snaps(packages.snapFolder, access));
        }
    }
    if (diagnostics) {
        reports.push_back(
            diagnosticReports(Paths::appending(home, diagnosticReportsFolder), access));
        reports.push_back(crashReports(std::string(crashReportsFolder), access));
        reports.push_back(coreDumps(std::string(coreDumpsFolder), access));
    }
    for (const std::string& path : configurationPaths) {
        reports.push_back(configuration(path, access));
    }
    return reports;
}

} // namespace kestrune::AdditionalObservations
