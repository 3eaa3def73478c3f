#include "core/capture/AdditionalObservations.h"

#include "core/platform/Paths.h"

namespace kestrune::AdditionalObservations {

std::vector<MetadataReport> collect(bool homebrew, bool diagnostics,
                                    const std::vector<std::string>& configurationPaths,
                                    const std::string& home, const SystemAccess& access) {
    std::vector<MetadataReport> reports;
    reports.reserve(std::size(homebrewCellars) + 3 + configurationPaths.size());
    if (homebrew) {
        for (const std::string_view folder : homebrewCellars) {
            reports.push_back(cellar(std::string(folder), access));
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
