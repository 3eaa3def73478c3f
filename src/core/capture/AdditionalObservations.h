#pragma once

#include "core/capture/MetadataReport.h"
#include "core/journal/Change.h"

#include <optional>
#include <vector>

// The extra history sources: Homebrew formulae, selected configuration files and diagnostic
// reports.
namespace kestrune::AdditionalObservations {

// The metadataChanged changes from the earlier reports to the later ones. A scope is compared only
// when both sides have a complete report of it (the first complete earlier report of that scope
// is used); entries are matched by path, the first of a path in a report counting, and compared
// by `value` alone. A diagnostic report counts only when it appears. Changes are ordered by the
// later reports, then by ascending path within a report. Empty when the earlier list is absent or
// the later one absent or empty. Pure; never fails.
std::vector<Change> compare(const std::optional<std::vector<MetadataReport>>& before,
                            const std::optional<std::vector<MetadataReport>>& after);

} // namespace kestrune::AdditionalObservations
