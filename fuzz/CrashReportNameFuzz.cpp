// File names found in Linux's crash folders are outside data: any bytes but "/" and NUL.
#include "core/capture/CrashReportName.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

// An entry keeps the whole name and, when it infers an application, a non-empty one.
void check(const std::optional<kestrune::ObservedMetadata>& entry, std::string_view name) {
    if (entry && (entry->name != name || entry->path != "/crash/" + std::string(name) ||
                  (entry->inferredApplication && entry->inferredApplication->empty()))) {
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view name(reinterpret_cast<const char*>(data), size);
    const std::string path = "/crash/" + std::string(name);
    check(kestrune::CrashReportName::apportReport(path, name), name);
    const auto dump = kestrune::CrashReportName::coreDump(path, name);
    check(dump, name);
    // Undoing escapes never makes the command longer than it was written.
    if (dump && dump->inferredApplication && dump->inferredApplication->size() > name.size()) {
        std::abort();
    }
    return 0;
}
