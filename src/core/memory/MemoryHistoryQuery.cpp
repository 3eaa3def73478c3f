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

std::string MemoryHistoryQuery::searchText(const MemoryRecord& record) {
    std::string text = record.title;
    for (const auto* part : {&record.text, &record.path, &record.appName, &record.sourceURL}) {
        if (*part) {
            text += ' ';
            text += **part;
        }
    }
    return text;
}

} // namespace kestrune
