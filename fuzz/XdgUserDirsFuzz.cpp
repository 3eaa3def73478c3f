// user-dirs.dirs files: any bytes give a folder or none, never a crash.
#include "core/platform/XdgUserDirs.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto folder = kestrune::XdgUserDirs::folder(text, "DOWNLOAD", "/home/user");
    (void)folder;
    return 0;
}
