#pragma once

#include "core/capture/MetadataReport.h"

#include <optional>
#include <string>
#include <string_view>

namespace kestrune {

// The entry a diagnostic report file would give, from its name alone: absent unless the
// extension, in any case, is ips, crash, hang, spin or diag. The report type follows the
// extension; the inferred application is what comes before the first date ("-" or "_", four
// digits, then twice "-" or "_" and two digits) in the name without its extension, when that is
// not empty. Names are bytes: nothing is repaired or normalised. Reads nothing from disk.
std::optional<ObservedMetadata> diagnosticReportEntry(std::string path, std::string_view name);

} // namespace kestrune
