// Desktop files (autostart entries and applications): any bytes give keys, names and
// arguments, never a crash.
#include "core/platform/DesktopEntry.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto keys = kestrune::readDesktopEntry(text);
    const kestrune::DesktopEntryGroup group = kestrune::readDesktopEntryGroup(text);
    const auto name = group.localized("Name", "sr_RS.UTF-8@latin");
    const auto arguments = kestrune::splitDesktopExec(text);
    (void)keys;
    (void)name;
    (void)arguments;
    return 0;
}
