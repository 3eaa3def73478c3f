// File names found in the diagnostic-reports folder are outside data: any bytes but "/" and NUL.
#include "core/capture/DiagnosticReportEntry.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view name(reinterpret_cast<const char*>(data), size);
    const auto entry = kestrune::diagnosticReportEntry("/reports/" + std::string(name), name);
    if (entry) {
        // The inferred application is always a non-empty part of the name before the extension.
        if (entry->name != name || (entry->inferredApplication &&
                                    (entry->inferredApplication->empty() ||
                                     !name.starts_with(*entry->inferredApplication)))) {
            std::abort();
        }
    }
    return 0;
}
