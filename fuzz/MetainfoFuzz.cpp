// AppStream metainfo: any bytes give the non-empty version of one of the file's releases, or
// nothing, never a crash.
#include "core/capture/PackageFiles.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::optional<std::string> release = kestrune::PackageFiles::metainfoRelease(text);
    if (release && release->empty()) {
        std::abort();
    }
    return 0;
}
