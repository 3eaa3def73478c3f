/*
 * Filters records by time and text, and fingerprints the searched text. Both the joined text and
 * the signature are built from the same ordered parts, so a field added there reaches both.
 */
#include "core/memory/MemoryHistoryQuery.h"

#include "core/platform/Text.h"

#include <functional>
#include <string>

namespace kestrune {

bool MemoryHistoryQuery::matches(const MemoryRecord& record, Date cutoff, std::string_view search) {
    if (record.timestamp < cutoff) {
        return false;
    }
    if (search.empty()) {
        return true;
    }
    // Searching the joined text lets a match span parts: title "Report" and application "Files"
    // match "report files".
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
        // Advances past absent parts too, so each field keeps its slot.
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

MemoryHistoryQuery::SearchTextSignature
MemoryHistoryQuery::searchTextSignature(const MemoryRecord& record) {
    SearchTextSignature signature;
    bool first = true;
    for (const std::optional<std::string_view>& part : searchParts(record)) {
        if (part) {
            signature.hash = signature.hash * 1'000'003 ^ std::hash<std::string_view>{}(*part);
            // Counts the joining space: title "ab" and path "c" give 2 + 1 + 1 = 4, the length of
            // "ab c".
            signature.length += (first ? 0 : 1) + part->size();
            first = false;
        } else {
            // Absent parts are mixed in too, so text moving from one field to another normally
            // changes the hash.
            signature.hash = signature.hash * 1'000'003 ^ 0x9e3779b9;
        }
    }
    return signature;
}

} // namespace kestrune
