#pragma once

#include "core/memory/MemoryRecord.h"
#include "core/platform/RawEnum.h"

#include <array>
#include <optional>
#include <string_view>
#include <vector>

namespace kestrune {

// One row of a memory list: a record of the archive and, in the file lists, the latest use of
// its path known anywhere in the archive in place of its own `lastOpened`. Points into the
// archive it was made from, so it lives only until that archive is replaced.
struct MemoryRow {
    const MemoryRecord* record = nullptr;
    std::optional<Date> lastOpened;

    // The record as the row shows it, with the row's `lastOpened`.
    MemoryRecord shown() const;
    // The same record of the same archive, with the same last use.
    bool operator==(const MemoryRow&) const = default;
};

// The orders a person can choose for the file and download lists. The raw value is the title.
enum class FileHistorySort { latestActivity, recentlyUsed, name, largestFirst };

template <> struct RawValues<FileHistorySort> {
    static constexpr std::pair<FileHistorySort, std::string_view> table[] = {
        {FileHistorySort::latestActivity, "Latest activity"},
        {FileHistorySort::recentlyUsed, "Recently used"},
        {FileHistorySort::name, "Name"},
        {FileHistorySort::largestFirst, "Largest first"},
    };
};

inline constexpr std::array<FileHistorySort, 4> allFileHistorySorts = {
    FileHistorySort::latestActivity, FileHistorySort::recentlyUsed, FileHistorySort::name,
    FileHistorySort::largestFirst};

// The sort a stored choice names; one that names none orders as the latest activity.
FileHistorySort fileHistorySortOf(std::string_view raw);

// Whether `a` comes before `b`: the sort's own key, then the title in the file browser's order,
// then the identifier in plain text order.
bool sortsBefore(FileHistorySort sort, const MemoryRow& a, const MemoryRow& b);
bool sortsBefore(FileHistorySort sort, const MemoryRecord& a, const MemoryRecord& b);

// Rows in the sort's order; rows the order cannot tell apart keep their order.
void sortRows(FileHistorySort sort, std::vector<MemoryRow>& rows);
// The same for records.
void sortRecords(FileHistorySort sort, std::vector<MemoryRecord>& records);

} // namespace kestrune
