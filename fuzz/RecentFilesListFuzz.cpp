// recently-used.xbel documents: any bytes give bookmarks or an error, never a crash, and every
// path read is absolute UTF-8; fed in two pieces, the document gives the same bookmarks.
#include "core/memory/RecentFilesList.h"
#include "core/platform/Text.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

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
    std::vector<kestrune::RecentFileEntry> pieces;
    kestrune::RecentFilesParser parser(
        [&pieces](kestrune::RecentFileEntry&& entry) { pieces.push_back(std::move(entry)); });
    const std::size_t split = size == 0 ? 0 : data[0] % size;
    if (parser.feed(text.substr(0, split), false)) {
        parser.feed(text.substr(split), true);
    }
    if (pieces != list.entries || parser.error().has_value() != list.error.has_value()) {
        std::abort();
    }
    return 0;
}
