#pragma once

#include "core/memory/MemoryRecord.h"
#include "core/platform/Date.h"

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace kestrune {

// Whether one memory record belongs in the memory lists for a time window and a search text.
// Pure; any thread.
struct MemoryHistoryQuery {
    // False before `cutoff` (the cutoff itself passes); true for an empty search (spaces are not
    // empty); otherwise whether the title, text, path, application name and source address,
    // present ones joined by single spaces, contain the search, ignoring case.
    static bool matches(const MemoryRecord& record, Date cutoff, std::string_view search);
    // The parts a search reads, in order: the title, then the copied text, path, application
    // name and source address, each absent or viewing the record.
    static std::array<std::optional<std::string_view>, 5> searchParts(const MemoryRecord& record);
    // The present parts, joined by single spaces.
    static std::string searchText(const MemoryRecord& record);

    // A hash of the search parts and the length of searchText, read without joining them: what
    // tells whether a record's search text changed without keeping or reading the old one.
    struct SearchTextSignature {
        std::size_t hash = 0;
        std::size_t length = 0;
        bool operator==(const SearchTextSignature&) const = default;
    };
    static SearchTextSignature searchTextSignature(const MemoryRecord& record);
};

} // namespace kestrune
