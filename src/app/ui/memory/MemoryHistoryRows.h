#pragma once

#include "app/model/WorkspaceDestination.h"
#include "app/ui/memory/FileHistorySort.h"
#include "core/journal/Event.h"
#include "core/journal/EventSearchTexts.h"
#include "core/journal/StoredEvent.h"
#include "core/memory/MemoryHistoryQuery.h"
#include "core/memory/MemoryRecord.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <unicode/timezone.h>

namespace kestrune {

// The filter chips of a destination, in display order; "All" first.
std::vector<std::string> memoryFilters(WorkspaceDestination destination);

// Whether a record passes the chip `filter` at `now`. Files read the row's merged last use.
bool passesMemoryFilter(const MemoryRow& row, std::string_view filter,
                        WorkspaceDestination destination, Date now);

// What the rows of an archive read at every keystroke, kept per record in archive order: the
// folded search text, and the latest use of the record's path known anywhere in the archive. A
// record whose search text did not change keeps its folded form across archive changes, so
// neither a keystroke nor a new record folds the others again. Not shared between threads: a
// worker may build the next index from a const one.
class MemoryRowsIndex {
public:
    // Brings the index up to `records`. `known`, the texts the model folded for its memory
    // events, is asked first for the folded text of a record this index has not folded: a view
    // that opens takes them over rather than fold thousands of texts while the window waits.
    void update(const std::vector<MemoryRecord>& records, const EventSearchTexts* known = nullptr);
    // The index of `records`, taking over the folded texts this one knows.
    MemoryRowsIndex next(const std::vector<MemoryRecord>& records) const;
    // How many of `records` have a search text this index has not folded.
    std::size_t unfolded(const std::vector<MemoryRecord>& records) const;
    // Whether the record at `index` contains `foldedSearch` (a Text::caseless form).
    bool matches(std::size_t index, std::string_view foldedSearch) const;
    // The latest use of the path of the file record at `index`: an opening's own time or the
    // last use another file record of that path reports; its own `lastOpened` when it has no
    // path.
    std::optional<Date> lastUse(std::size_t index) const;
    std::size_t size() const { return folded_.size(); }

private:
    struct Entry {
        MemoryHistoryQuery::SearchTextSignature signature;
        std::shared_ptr<const std::string> folded;
        // The update that last saw the record; older entries are dropped.
        std::uint64_t seen = 0;
    };
    std::uint64_t updates_ = 0;
    std::vector<std::shared_ptr<const std::string>> folded_;
    std::vector<std::optional<Date>> lastUse_;
    std::unordered_map<std::string, Entry> byId_;
};

// What the rows of one memory list depend on besides the archive.
struct MemoryRowsQuery {
    WorkspaceDestination destination = WorkspaceDestination::files;
    std::string filter = "All";
    std::string sort = "Latest activity";
    std::string search;
    // The start of the time window; a record at it passes.
    Date cutoff;
    Date now;
};

// The rows of a memory list, in display order: the destination's records with the latest use of
// each path merged in (not for the clipboard), within the window, matching the search and the
// chip, one per file (its newest passing record; not for the clipboard), in the chosen sort.
// `index` must be up to date for `records`.
std::vector<MemoryRow> memoryRows(const std::vector<MemoryRecord>& records,
                                  const MemoryRowsIndex& index, const MemoryRowsQuery& query);

// The rows grouped by local day, latest day first, when sorted by the latest activity; else one
// group without a day holding every row (also when there are none).
struct MemoryRowGroup {
    std::optional<Date> day;
    std::vector<MemoryRow> rows;
};
std::vector<MemoryRowGroup> fileGroups(const std::vector<MemoryRow>& rows, std::string_view sort,
                                       const icu::TimeZone& zone);

// The rows of a memory list with their groups (none for the clipboard), made together off the
// main thread.
struct ScannedMemoryRows {
    std::vector<MemoryRow> rows;
    std::vector<MemoryRowGroup> groups;
    // The start of the query's day, which the day headers are named from.
    Date today;
};
// `zone`, the local time zone, groups the file rows by day.
ScannedMemoryRows scanMemoryRows(const std::vector<MemoryRecord>& records,
                                 const MemoryRowsIndex& index, const MemoryRowsQuery& query,
                                 const icu::TimeZone& zone);

// The event a file row shows: the record's event with a subtitle for the file lists.
Event fileEvent(const MemoryRow& row, WorkspaceDestination destination, std::string_view sort,
                const icu::TimeZone& zone);
// The same written over `event`, whose strings keep their storage.
void writeFileEvent(const MemoryRow& row, WorkspaceDestination destination, std::string_view sort,
                    const icu::TimeZone& zone, Event& event);

// A day header's label: "Today", "Yesterday" or the abbreviated date.
std::string memoryDayLabel(Date day, Date now, const icu::TimeZone& zone);

// The texts of the empty list and of the footer's count line. The empty list says what the
// destination lists: for downloads, which files count as one and where the others are.
struct MemoryListTexts {
    std::string emptyTitle;
    std::string emptyDetail;
    std::string footer;
    bool operator==(const MemoryListTexts&) const = default;
};
// Whether the clipboard is being recorded: the switch, and why the desktop allows no recording.
struct ClipboardListState {
    bool switchedOn = false;
    std::optional<std::string> unavailable;
};
MemoryListTexts memoryListTexts(WorkspaceDestination destination, std::size_t rowCount,
                                std::string_view fileStatus, std::int64_t clipboardDays,
                                const ClipboardListState& clipboard = {});

} // namespace kestrune
