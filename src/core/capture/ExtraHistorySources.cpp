#include "core/capture/AdditionalObservations.h"

#include "core/platform/Paths.h"

namespace kestrune::AdditionalObservations {

std::vector<MetadataReport> collect(bool homebrew, bool diagnostics,
                                    const std::vector<std::string>& configurationPaths,
                                    const std::string& home, const SystemAccess& access) {
    std::vector<MetadataReport> reports;
    reports.reserve(std::size(homebrewCellars) + 1 + configurationPaths.size());
    if (homebrew) {
        for (const std::string_view folder : homebrewCellars) {
            reports.push_back(cellar(std::string(folder), access));
        }
    }
    if (diagnostics) {
        reports.push_back(
            diagnosticReports(Paths::appending(home, diagnosticReportsFolder), access));
    }
    for (const std::string& path : configurationPaths) {
        reports.push_back(configuration(path, access));
    }
    return reports;
}

} // namespace kestrune::AdditionalObservations
