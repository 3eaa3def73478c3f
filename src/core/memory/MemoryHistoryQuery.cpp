#include "core/memory/MemoryHistoryQuery.h"

#include "core/platform/Text.h"

#include <string>

namespace kestrune {

bool MemoryHistoryQuery::matches(const MemoryRecord& record, Date cutoff, std::string_view search) {
    if (record.timestamp < cutoff) {
        return false;
    }
    if (search.empty()) {
        return true;
    }
    return Text::containsCaseInsensitive(searchText(record), search);
}

std::array<std::optional<std::string_view>, 5>
MemoryHistoryQuery::searchParts(const MemoryRecord& record) {
    std::array<std::optional<std::string_view>, 5> parts{std::string_view(record.title)};
    std::size_t at = 1;
    for (const auto* part : {&record.text, &record.path, &record.appName, &record.sourceURL}) {
        if (*part) {
            parts[at] = **part;
        }
        ++at;
    }
    return parts;
}

std::string MemoryHistoryQuery::searchText(const MemoryRecord& record) {
    std::string text;
    bool first = true;
    for (const std::optional<std::string_view>& part : searchParts(record)) {
        if (part) {
            text += first ? "" : " ";
            text += *part;
            first = false;
        }
    }
    return text;
}

} // namespace kestrune
