/*
 * Turns the records of a memory archive into what a list shows: filtered and sorted rows, day
 * groups, the line beneath each file and the texts around the list. MemoryRowsIndex first keeps,
 * position by position, the caseless search text of a record and the last use of its path.
 * memoryRows then walks the records and asks the index by position, so both must come from the
 * same records in the same order. scanMemoryRows joins the rows, their groups and the start of
 * today. Rows and groups point into the records and hold no copies of them.
 */
#include "app/ui/memory/MemoryHistoryRows.h"

#include "app/ui/kit/Formats.h"
#include "app/ui/memory/StoredWords.h"
#include "core/journal/ByteCountFormat.h"
#include "core/memory/MemoryDayGroup.h"
#include "core/memory/MemoryHistoryQuery.h"
#include "core/platform/LocalDay.h"
#include "core/platform/Paths.h"
#include "core/platform/Text.h"
#include "core/platform/Translate.h"

#include <QString>
#include <QUrl>

#include <algorithm>
#include <functional>
#include <unordered_set>
#include <utility>

namespace kestrune {

namespace {

using Kind = MemoryRecord::Kind;

constexpr std::string_view separator = " · ";
constexpr double week = 604'800;
constexpr double fortnight = 1'209'600;
constexpr std::int64_t large = 100'000'000;

bool isInstaller(const std::optional<std::string>& path) {
    const std::string extension =
        Text::lowercased(Paths::extension(Paths::lastComponent(path.value_or(""))));
    // Besides the disk images and packages of the other platform, the packages of this one.
    for (std::string_view known : {"dmg", "pkg", "deb", "rpm", "appimage", "flatpakref"}) {
        if (extension == known) {
            return true;
        }
    }
    return false;
}

bool selectedFor(WorkspaceDestination destination, const MemoryRecord& record) {
    switch (destination) {
    case WorkspaceDestination::downloads:
        return record.kind == Kind::downloaded;
    case WorkspaceDestination::clipboard:
        return record.kind == Kind::clipboard;
    default:
        return record.isFile();
    }
}

// The latest use of each path over the whole archive: an opening's own time, any other file
// record's reported last use.
std::unordered_map<std::string_view, Date> latestUses(const std::vector<MemoryRecord>& records) {
    // The keys are views into the records' own paths, so the map must not outlive the records.
    std::unordered_map<std::string_view, Date> uses;
    for (const MemoryRecord& record : records) {
        if (!record.isFile() || !record.path) {
            continue;
        }
        const std::optional<Date> use =
            record.kind == Kind::fileOpened ? std::optional(record.timestamp) : record.lastOpened;
        if (!use) {
            continue;
        }
        // The latest use wins whatever the order: a file opened at 10:00 whose other record
        // reports 12:00 ends with 12:00.
        const auto [entry, added] = uses.try_emplace(*record.path, *use);
        if (!added && *use >= entry->second) {
            entry->second = *use;
        }
    }
    return uses;
}

std::optional<std::string> sourceHost(const std::optional<std::string>& source) {
    if (!source) {
        return std::nullopt;
    }
    const QUrl url(QString::fromStdString(*source), QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty()) {
        return std::nullopt;
    }
    return url.host().toStdString();
}

// The parts of a file row's line that are words, in the reader's language, once per thread.
struct FileRowWords {
    std::string used = translate("Used");
    std::string noRecordedUse = translate("No recorded use");
    // TRANSLATORS: {date} is a date and time, as "Dec 17, 2026, 9:41 AM".
    std::string lastUsed = translate("Last used {date}");
    std::string lastUsedUnknown = translate("Last used unknown");
};

const FileRowWords& fileRowWords() {
    // Each thread builds its own words at its first file row, so no lock is needed and the
    // language is the one in force at that moment.
    thread_local const FileRowWords words;
    return words;
}

} // namespace

// passesMemoryFilter compares these names with its own English literals, or with the content type
// or activity of a record, so a changed name has to change there too.
std::vector<std::string> memoryFilters(WorkspaceDestination destination) {
    switch (destination) {
    case WorkspaceDestination::clipboard:
        return {translatable("All"),   translatable("Text"),  translatable("URL"),
                translatable("Image"), translatable("File"),  translatable("Rich Text"),
                translatable("Color"), translatable("Pinned")};
    case WorkspaceDestination::downloads:
        return {translatable("All"),   translatable("Recent"),     translatable("Forgotten"),
                translatable("Large"), translatable("Installers"), translatable("No recorded use")};
    default:
        return {translatable("All"), translatable("Last used"), translatable("Modified"),
                translatable("Created"), translatable("Downloaded")};
    }
}

// The names tested first mean the same for each destination; what is left is read as a content
// type in the clipboard and as an activity in the file lists.
bool passesMemoryFilter(const MemoryRow& row, std::string_view filter,
                        WorkspaceDestination destination, Date now) {
    const MemoryRecord& record = *row.record;
    if (filter == "All") {
        return true;
    }
    if (filter == "Pinned") {
        return record.pinned;
    }
    if (filter == "Recent") {
        return record.timestamp >= now.addingSeconds(-week);
    }
    // Older than 14 days and with no known use. Recent ends at 7 days, so an unused download from
    // 10 days ago passes neither filter.
    if (filter == "Forgotten") {
        return record.timestamp < now.addingSeconds(-fortnight) && !row.lastOpened;
    }
    if (filter == "Large") {
        // An unknown size is never large; exactly 100,000,000 bytes is.
        return record.bytes && *record.bytes >= large;
    }
    if (filter == "Installers") {
        return isInstaller(record.path);
    }
    if (filter == "No recorded use") {
        return !row.lastOpened;
    }
    if (destination == WorkspaceDestination::clipboard) {
        return record.contentType && *record.contentType == filter;
    }
    return record.activity() == filter;
}

namespace {} // namespace

std::size_t MemoryRowsIndex::unfolded(const std::vector<MemoryRecord>& records) const {
    std::size_t count = 0;
    for (const MemoryRecord& record : records) {
        const auto known = byId_.find(record.id);
        count += known == byId_.end() ||
                         known->second.signature != MemoryHistoryQuery::searchTextSignature(record)
                     ? 1
                     : 0;
    }
    return count;
}

// Makes an index for new records while this one stays as it is. Entries of records that remain are
// copied with a shared pointer to their folded text, so update() folds only what is new or
// changed.
MemoryRowsIndex MemoryRowsIndex::next(const std::vector<MemoryRecord>& records) const {
    MemoryRowsIndex made;
    made.updates_ = updates_;
    made.byId_.reserve(records.size());
    for (const MemoryRecord& record : records) {
        if (const auto known = byId_.find(record.id); known != byId_.end()) {
            made.byId_.emplace(record.id, known->second);
        }
    }
    made.update(records);
    return made;
}

void MemoryRowsIndex::update(const std::vector<MemoryRecord>& records,
                             const EventSearchTexts* known) {
    // Entries met in this pass get its number; whatever still has an older one afterwards belongs
    // to a record that is gone and is erased.
    const std::uint64_t update = ++updates_;
    folded_.clear();
    folded_.reserve(records.size());
    for (const MemoryRecord& record : records) {
        const MemoryHistoryQuery::SearchTextSignature signature =
            MemoryHistoryQuery::searchTextSignature(record);
        Entry& entry = byId_[record.id];
        // Works only on a new or changed record: a text the caller already has for the same
        // signature is shared, otherwise one is folded here.
        if (!entry.folded || entry.signature != signature) {
            entry.signature = signature;
            entry.folded = known ? known->memoryTextOf(record.id, signature) : nullptr;
            if (!entry.folded) {
                entry.folded = std::make_shared<const std::string>(
                    Text::caseless(MemoryHistoryQuery::searchText(record)));
            }
        }
        entry.seen = update;
        // Each position holds its own reference, so two records with one id but different texts
        // keep one each, although they share an entry.
        folded_.push_back(entry.folded);
    }
    std::erase_if(byId_, [update](const auto& entry) { return entry.second.seen != update; });

    const std::unordered_map<std::string_view, Date> uses = latestUses(records);
    lastUse_.clear();
    lastUse_.reserve(records.size());
    // One element per record, in step with folded_, because both are asked by position. A record
    // without a path has only its own last use; the others take the latest one found for their
    // path.
    for (const MemoryRecord& record : records) {
        if (!record.path) {
            lastUse_.push_back(record.lastOpened);
        } else if (const auto use = uses.find(*record.path); use != uses.end()) {
            lastUse_.emplace_back(use->second);
        } else {
            lastUse_.emplace_back(std::nullopt);
        }
    }
}

bool MemoryRowsIndex::matches(std::size_t index, std::string_view foldedSearch) const {
    return index < folded_.size() && Text::containsCaseless(*folded_[index], foldedSearch);
}

std::optional<Date> MemoryRowsIndex::lastUse(std::size_t index) const {
    return index < lastUse_.size() ? lastUse_[index] : std::nullopt;
}

std::vector<MemoryRow> memoryRows(const std::vector<MemoryRecord>& records,
                                  const MemoryRowsIndex& index, const MemoryRowsQuery& query) {
    const bool clipboard = query.destination == WorkspaceDestination::clipboard;
    const std::string search = Text::caseless(query.search);
    std::vector<MemoryRow> rows;
    for (std::size_t at = 0; at < records.size(); ++at) {
        const MemoryRecord& record = records[at];
        // A record exactly at the cutoff stays. The position asked here is the record's place in
        // the vector the index was last updated with.
        if (!selectedFor(query.destination, record) || record.timestamp < query.cutoff ||
            (!query.search.empty() && !index.matches(at, search))) {
            continue;
        }
        // The index gathers uses of files only, so a clip keeps the last use of its own record.
        const MemoryRow row{&record, clipboard ? record.lastOpened : index.lastUse(at)};
        if (passesMemoryFilter(row, query.filter, query.destination, query.now)) {
            rows.push_back(row);
        }
    }
    // A file appears once, as its newest record. The filter has already run, so this is the newest
    // that passes it: a file changed on Monday and opened on Tuesday still shows Monday's record
    // when the filter lets only that one through.
    if (!clipboard) {
        std::stable_sort(rows.begin(), rows.end(), [](const MemoryRow& a, const MemoryRow& b) {
            return a.record->timestamp > b.record->timestamp;
        });
        // erase_if may copy its predicate, so the set is captured by reference. Its views point
        // into the records, which stay put while the rows are moved. A record without a path is
        // told apart by its id.
        std::unordered_set<std::string_view> seen;
        std::erase_if(rows, [&seen](const MemoryRow& row) {
            const MemoryRecord& record = *row.record;
            return !seen.insert(record.path ? std::string_view(*record.path) : record.id).second;
        });
    }
    // Comes last, since dropping the duplicates needed the order by time. A title that names no
    // sort orders as the latest activity.
    sortRows(fileHistorySortOf(query.sort), rows);
    return rows;
}

std::vector<MemoryRowGroup> fileGroups(const std::vector<MemoryRow>& rows, std::string_view sort,
                                       const icu::TimeZone& zone) {
    // Only the exact title groups by day; any other text, even one that names no sort, gives a
    // single group without a day.
    if (sort != toRaw(FileHistorySort::latestActivity)) {
        return {MemoryRowGroup{std::nullopt, rows}};
    }
    DayStarts days(zone);
    std::vector<MemoryRowGroup> groups;
    // Maps the start of a day to its place in `groups`. Rows from Tuesday, Monday, Tuesday go to
    // groups 0, 1, 0 and keep their order within each.
    std::unordered_map<double, std::size_t> groupOfDay;
    for (const MemoryRow& row : rows) {
        const Date day = days.startOfDay(row.record->timestamp);
        const auto [entry, added] = groupOfDay.try_emplace(day.secondsSince2001, groups.size());
        if (added) {
            groups.push_back({day, {}});
        }
        groups[entry->second].rows.push_back(row);
    }
    // Newest day first; sorted only after the loop, because the places kept in groupOfDay refer to
    // the unsorted groups.
    std::stable_sort(
        groups.begin(), groups.end(),
        [](const MemoryRowGroup& a, const MemoryRowGroup& b) { return a.day > b.day; });
    return groups;
}

ScannedMemoryRows scanMemoryRows(const std::vector<MemoryRecord>& records,
                                 const MemoryRowsIndex& index, const MemoryRowsQuery& query,
                                 const icu::TimeZone& zone) {
    ScannedMemoryRows scanned;
    scanned.today = DayStarts(zone).startOfDay(query.now);
    scanned.rows = memoryRows(records, index, query);
    if (query.destination != WorkspaceDestination::clipboard) {
        scanned.groups = fileGroups(scanned.rows, query.sort, zone);
    }
    return scanned;
}

Event fileEvent(const MemoryRow& row, WorkspaceDestination destination, std::string_view sort,
                const icu::TimeZone& zone) {
    Event event;
    writeFileEvent(row, destination, sort, zone, event);
    return event;
}

// Writes into the caller's event. For a download sorted by name the line reads: activity · size ·
// host · used or not · date; an unknown size or host is left out together with its separator.
void writeFileEvent(const MemoryRow& row, WorkspaceDestination destination, std::string_view sort,
                    const icu::TimeZone& zone, Event& event) {
    const MemoryRecord& record = *row.record;
    record.writeEvent(event);
    // The row's value covers the whole path, so it replaces the record's own. writeEvent must have
    // filled `memory` before this line.
    event.memory->lastOpened = row.lastOpened;
    // Appended in place, without a list of parts.
    std::string& subtitle = event.subtitle;
    subtitle = shownActivity(record.kind);
    const FileRowWords& words = fileRowWords();
    const auto part = [&subtitle](std::string_view text) {
        subtitle += separator;
        subtitle += text;
    };
    if (record.bytes) {
        part(byteString(*record.bytes));
    }
    if (destination == WorkspaceDestination::downloads) {
        if (std::optional<std::string> host = sourceHost(record.sourceURL)) {
            part(*host);
        }
        part(row.lastOpened ? words.used : words.noRecordedUse);
    } else if (record.path) {
        part(Paths::parent(*record.path));
    }
    // Only the exact titles count here, as in the day grouping.
    if (sort != toRaw(FileHistorySort::latestActivity)) {
        // The day groups exist only under the latest activity; elsewhere each row has to tell its
        // own date.
        part(Formats::abbreviatedDate(record.timestamp, zone));
    }
    if (sort == toRaw(FileHistorySort::recentlyUsed)) {
        part(row.lastOpened
                 ? fillIn(words.lastUsed,
                          {{"date", Formats::abbreviatedDateTime(*row.lastOpened, zone)}})
                 : words.lastUsedUnknown);
    }
}

std::string memoryDayLabel(Date day, Date now, const icu::TimeZone& zone) {
    DayStarts days(zone);
    const Date start = days.startOfDay(day);
    const Date today = days.startOfDay(now);
    if (start == today) {
        return translate("Today");
    }
    // One second before today's start is yesterday however long that day was. Going back 24 hours
    // would skip a day of 23 hours at a clock change.
    if (start == days.startOfDay(today.addingSeconds(-1))) {
        return translate("Yesterday");
    }
    return Formats::abbreviatedDate(day, zone);
}

MemoryListTexts memoryListTexts(WorkspaceDestination destination, std::size_t rowCount,
                                std::string_view fileStatus, std::int64_t clipboardDays,
                                const ClipboardListState& clipboard) {
    if (destination == WorkspaceDestination::clipboard) {
        std::string detail;
        if (clipboard.unavailable) {
            // The switch cannot help: the desktop is why nothing is recorded.
            detail = *clipboard.unavailable;
            if (!detail.ends_with('.')) {
                detail += '.';
            }
        } else if (clipboard.switchedOn) {
            detail = translate("New copies will appear here.");
        } else {
            detail = translate("Enable Record Clipboard to remember new copies.");
        }
        detail += ' ';
        detail += translate("Existing clipboard contents are not imported. Text, URLs, files, "
                            "rich text, and images up to 1 MB are supported.");
        // TRANSLATORS: {count} is the number of clipboard items listed.
        std::string footer = fillIn(translatePlural("{count} item", "{count} items", rowCount),
                                    {{"count", std::to_string(rowCount)}});
        footer += separator;
        footer += translate("local only");
        // Singular and plural are the same text in English; the count is still passed because
        // other languages tell them apart.
        footer += separator;
        // TRANSLATORS: {days} is how many days copies are kept, as "7".
        footer += fillIn(translatePlural("{days}-day retention, except pins",
                                         "{days}-day retention, except pins",
                                         static_cast<unsigned long long>(clipboardDays)),
                         {{"days", std::to_string(clipboardDays)}});
        footer += separator;
        footer += translate("200 items / 20 MB maximum");
        return {translate("Your clipboard stays private"), std::move(detail), std::move(footer)};
    }
    // The status is one line, some of whose forms end without a full stop.
    std::string detail(fileStatus);
    // "Ready" becomes "Ready.", while "Scanning…" stays as it is. An empty status adds neither
    // stop nor space.
    if (!detail.empty() && !detail.ends_with('.') && !detail.ends_with("…")) {
        detail += '.';
    }
    if (!detail.empty()) {
        detail += ' ';
    }
    // A download is a file arriving at the top of the download folder with the address the
    // browser recorded for it; the scan finds no other kind.
    detail += destination == WorkspaceDestination::downloads
                  ? translate("Downloads lists files that arrive in the download folder with the "
                              "web address they came from, which not every browser records. "
                              "Other files there are listed under Recent Files.")
                  : translate("Recent Files lists the files desktop applications record as used "
                              "and what arrives in the download folder.");
    detail += ' ';
    detail += translate("Scope and recording options are in Settings.");
    // TRANSLATORS: {count} is the number of files listed.
    std::string footer = fillIn(translatePlural("{count} file", "{count} files", rowCount),
                                {{"count", std::to_string(rowCount)}});
    footer += separator;
    footer += fileStatus;
    return {translate("No matching recorded files"), std::move(detail), std::move(footer)};
}

} // namespace kestrune
