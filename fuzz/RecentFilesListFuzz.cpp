// recently-used.xbel documents: any bytes give bookmarks or an error, never a crash, and every
// path read is absolute UTF-8.
#include "core/memory/RecentFilesList.h"
#include "core/platform/Text.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const kestrune::RecentFilesList list = kestrune::RecentFilesList::parse(text);
    for (const kestrune::RecentFileEntry& entry : list.entries) {
        if (entry.path.empty() || entry.path.front() != '/' ||
            !kestrune::Text::isValidUtf8(entry.path)) {
            std::abort();
        }
        (void)entry.used();
    }
    return 0;
}
