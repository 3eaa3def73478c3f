// dpkg's status file: any bytes give stanzas whose fields are views into the input, never a crash.
#include "core/capture/PackageFiles.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

// The same bytes also go to two more readers whose results are dropped, so only a crash or an
// escaping exception counts there.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    // An empty field passes wherever it points, as a default view holds a null pointer. With 10
    // bytes of input, a 3-byte field at offset 8 ends at 11 and fails.
    const auto inside = [&](std::string_view field) {
        return field.empty() ||
               (field.data() >= text.data() && field.data() + field.size() <= text.data() + size);
    };
    kestrune::PackageFiles::readDpkgStatus(text, [&](const kestrune::PackageFiles::DpkgPackage& p) {
        if (p.name.empty() || !inside(p.name) || !inside(p.version) || !inside(p.architecture) ||
            !inside(p.multiArch) || !inside(p.status)) {
            std::abort();
        }
        (void)p.filesOnDisk();
        return true;
    });
    (void)kestrune::PackageFiles::metainfoRelease(text);
    (void)kestrune::PackageFiles::snapYamlVersion(text);
    return 0;
}
