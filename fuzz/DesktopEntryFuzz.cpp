// Autostart desktop files: any bytes give keys, never a crash.
#include "core/platform/DesktopEntry.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto keys = kestrune::readDesktopEntry(
        std::string_view(reinterpret_cast<const char*>(data), size));
    (void)keys;
    return 0;
}
