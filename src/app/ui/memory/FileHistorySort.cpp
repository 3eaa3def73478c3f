/*
 * Orders the rows and records of a memory list by one chosen key, then settles ties by title and
 * identifier. Both sort functions hand their pairs to the row comparison, which returns as soon as
 * the keys differ and otherwise falls through to the tie-break. Records go the same way, wrapped
 * as rows that carry their own last use.
 */
#include "app/ui/memory/FileHistorySort.h"

#include "core/platform/Text.h"

#include <algorithm>
#include <cstdint>

namespace kestrune {

namespace {

// An opening's own time; any other record the last use known for it, if any.
Date recentUse(const MemoryRow& row) {
    if (row.record->kind == MemoryRecord::Kind::fileOpened) {
        return row.record->timestamp;
    }
    // The distant past puts a row with no known use after the dated ones, since the later date
    // comes first.
    return row.lastOpened.value_or(Date::distantPast());
}

// An unknown size counts as -1, so under largest first it comes even after an empty file of 0
// bytes.
std::int64_t size(const MemoryRecord& record) {
    return record.bytes.value_or(-1);
}

bool tieBreak(const MemoryRecord& a, const MemoryRecord& b) {
    if (const int order = Text::localizedStandardCompare(a.title, b.title); order != 0) {
        return order < 0;
    }
    return a.id < b.id;
}

} // namespace

MemoryRecord MemoryRow::shown() const {
    MemoryRecord copy = *record;
    copy.lastOpened = lastOpened;
    return copy;
}

FileHistorySort fileHistorySortOf(std::string_view raw) {
    return fromRaw<FileHistorySort>(raw).value_or(FileHistorySort::latestActivity);
}

bool sortsBefore(FileHistorySort sort, const MemoryRow& a, const MemoryRow& b) {
    const MemoryRecord& x = *a.record;
    const MemoryRecord& y = *b.record;
    switch (sort) {
    case FileHistorySort::latestActivity:
        if (x.timestamp != y.timestamp) {
            return x.timestamp > y.timestamp;
        }
        break;
    case FileHistorySort::recentlyUsed:
        if (const Date p = recentUse(a), q = recentUse(b); p != q) {
            return p > q;
        }
        break;
    case FileHistorySort::name:
        break;
    case FileHistorySort::largestFirst:
        if (size(x) != size(y)) {
            return size(x) > size(y);
        }
        break;
    }
    return tieBreak(x, y);
}

bool sortsBefore(FileHistorySort sort, const MemoryRecord& a, const MemoryRecord& b) {
    // The temporary rows only point at the two records and live until the comparison returns.
    return sortsBefore(sort, MemoryRow{&a, a.lastOpened}, MemoryRow{&b, b.lastOpened});
}

void sortRows(FileHistorySort sort, std::vector<MemoryRow>& rows) {
    std::stable_sort(rows.begin(), rows.end(), [sort](const MemoryRow& a, const MemoryRow& b) {
        return sortsBefore(sort, a, b);
    });
}

void sortRecords(FileHistorySort sort, std::vector<MemoryRecord>& records) {
    std::stable_sort(
        records.begin(), records.end(),
        [sort](const MemoryRecord& a, const MemoryRecord& b) { return sortsBefore(sort, a, b); });
}

} // namespace kestrune
