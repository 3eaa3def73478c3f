#include "core/memory/MemoryArchive.h"

#include "core/platform/Checked.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <string_view>
#include <unordered_map>

namespace kestrune {

namespace {

bool newerFirst(const MemoryRecord* a, const MemoryRecord* b) {
    return a->timestamp > b->timestamp;
}

// The bytes a clipboard record holds in memory and in its payload files.
std::int64_t clipboardSize(const MemoryRecord& record) {
    const auto payload = static_cast<std::int64_t>(record.payload ? record.payload->size() : 0);
    const auto text = static_cast<std::int64_t>(record.text ? record.text->size() : 0);
    return Checked::add(payload, text);
}

// The retention walk over `walk`, pinned records first and each part newest first; takes out what
// stays (moved by default), newest first and, among equal timestamps, pinned first and otherwise in
// walk order.
template <class Record, class Take = MemoryRecord (*)(Record*)>
std::vector<MemoryRecord> takeRetainedWalk(
    const std::vector<Record*>& walk, Date now, std::int64_t clipboardDays,
    Take take = [](Record* record) { return std::move(*record); }) {
    // In double: a clipboard retention of billions of days must not overflow.
    const double days = static_cast<double>(std::max<std::int64_t>(clipboardDays, 1));
    const Date clipboardCutoff = now.addingSeconds(-days * 86'400);
    const Date generalCutoff = now.addingSeconds(-MemoryArchive::otherRecordSeconds);

    std::size_t clipboardCount = 0;
    std::int64_t clipboardBytes = 0;
    std::size_t otherCount = 0;
    std::vector<Record*> kept;
    kept.reserve(walk.size());
    for (Record* record : walk) {
        if (record->kind != MemoryRecord::Kind::clipboard) {
            if (otherCount < MemoryArchive::maxOtherRecords && record->timestamp >= generalCutoff) {
                ++otherCount;
                kept.push_back(record);
            }
            continue;
        }
        const std::int64_t size = clipboardSize(*record);
        if (clipboardCount >= MemoryArchive::maxClipboardRecords ||
            Checked::add(clipboardBytes, size) > MemoryArchive::maxClipboardBytes) {
            continue;
        }
        // Pinning spares a clipboard record from the age limit only.
        if (!record->pinned && record->timestamp < clipboardCutoff) {
            continue;
        }
        ++clipboardCount;
        clipboardBytes = Checked::add(clipboardBytes, size);
        kept.push_back(record);
    }
    // Both parts are newest first already: merging them is the stable sort of the whole.
    const auto unpinned = std::find_if(kept.begin(), kept.end(),
                                       [](const MemoryRecord* record) { return !record->pinned; });
    std::inplace_merge(kept.begin(), unpinned, kept.end(), newerFirst);

    std::vector<MemoryRecord> result;
    result.reserve(kept.size());
    for (Record* record : kept) {
        result.push_back(take(record));
    }
    return result;
}

// The same over records given newest first.
std::vector<MemoryRecord> takeRetained(std::vector<MemoryRecord*> order, Date now,
                                       std::int64_t clipboardDays) {
    std::stable_partition(order.begin(), order.end(),
                          [](const MemoryRecord* record) { return record->pinned; });
    return takeRetainedWalk(order, now, clipboardDays);
}

// The order of the merge among records of one pinning: newer first, then by id.
bool walkedBefore(const MemoryRecord* a, const MemoryRecord* b) {
    if (a->timestamp != b->timestamp) {
        return a->timestamp > b->timestamp;
    }
    return a->id < b->id;
}

// The order an upsert leaves: newer first, pinned first among equal timestamps, then by id.
bool storedBefore(const MemoryRecord& a, const MemoryRecord& b) {
    if (a.timestamp != b.timestamp) {
        return a.timestamp > b.timestamp;
    }
    if (a.pinned != b.pinned) {
        return a.pinned;
    }
    return a.id < b.id;
}

// The stored records by id, open addressing over the ids' hashes: built in one pass without a
// node per record, since every update of a full archive builds it.
class IdIndex {
public:
    explicit IdIndex(const std::vector<MemoryRecord>& records) : records_(records) {
        std::size_t size = 16;
        while (size < 2 * records.size()) {
            size *= 2;
        }
        slots_.assign(size, Slot{});
        for (std::size_t i = 0; i < records.size() && unique_; ++i) {
            const std::size_t hash = std::hash<std::string_view>{}(records[i].id);
            Slot* slot = probe(records[i].id, hash);
            if (slot->index != none) {
                unique_ = false;
            } else {
                *slot = {hash, i};
            }
        }
    }

    bool unique() const { return unique_; }

    std::optional<std::size_t> find(std::string_view id) {
        const Slot* slot = probe(id, std::hash<std::string_view>{}(id));
        return slot->index == none ? std::nullopt : std::optional(slot->index);
    }

private:
    static constexpr std::size_t none = static_cast<std::size_t>(-1);
    struct Slot {
        std::size_t hash = 0;
        std::size_t index = none;
    };

    // The slot holding `id`, or the empty one where it would go.
    Slot* probe(std::string_view id, std::size_t hash) {
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
            Slot& slot = slots_[at];
            if (slot.index == none || (slot.hash == hash && records_[slot.index].id == id)) {
                return &slot;
            }
        }
    }

    const std::vector<MemoryRecord>& records_;
    std::vector<Slot> slots_;
    bool unique_ = true;
};

// The retention walk of an upsert of `items` into `records`, with each item given the pin and
// first observation of the record it replaces; nothing when the records are out of order or hold
// an id twice. The walk points into both lists, mutably where `records` is.
template <class Records>
auto orderedWalk(Records& records, std::vector<MemoryRecord>& items)
    -> std::optional<std::vector<decltype(records.data())>> {
    for (std::size_t i = 1; i < records.size(); ++i) {
        if (!storedBefore(records[i - 1], records[i])) {
            return std::nullopt;
        }
    }
    IdIndex stored(records);
    if (!stored.unique()) {
        return std::nullopt;
    }
    // The latest entry of each id of the batch; it keeps the pin and first observation of the
    // record it replaces, stored or earlier in the batch.
    std::vector<bool> replaced(records.size(), false);
    std::unordered_map<std::string_view, std::size_t> batch;
    std::vector<MemoryRecord*> incoming;
    for (MemoryRecord& item : items) {
        if (const auto earlier = batch.find(item.id); earlier != batch.end()) {
            const MemoryRecord& previous = *incoming[earlier->second];
            item.pinned = previous.pinned;
            item.observedAt = previous.observedAt;
            incoming[earlier->second] = &item;
            continue;
        }
        if (const std::optional<std::size_t> at = stored.find(item.id)) {
            item.pinned = records[*at].pinned;
            item.observedAt = records[*at].observedAt;
            replaced[*at] = true;
        }
        batch.emplace(item.id, incoming.size());
        incoming.push_back(&item);
    }
    std::sort(incoming.begin(), incoming.end(), walkedBefore);

    // The retention walk: pinned records, then the others, each newest first.
    std::vector<decltype(records.data())> walk;
    walk.reserve(records.size() + incoming.size());
    for (const bool pinned : {true, false}) {
        auto next = incoming.begin();
        const auto nextIncoming = [&] {
            while (next != incoming.end() && (*next)->pinned != pinned) {
                ++next;
            }
        };
        nextIncoming();
        for (std::size_t i = 0; i < records.size(); ++i) {
            if (replaced[i] || records[i].pinned != pinned) {
                continue;
            }
            while (next != incoming.end() && walkedBefore(*next, &records[i])) {
                walk.push_back(*next++);
                nextIncoming();
            }
            walk.push_back(&records[i]);
        }
        for (; next != incoming.end(); ++next, nextIncoming()) {
            walk.push_back(*next);
        }
    }
    return walk;
}

// Upsert of a batch into records an upsert has already ordered, with unique ids: the batch is
// sorted and merged in, in time linear in the archive, with the result of the full merge. False,
// with nothing changed, when the records are not in that order.
bool upsertOrdered(std::vector<MemoryRecord>& records, std::vector<MemoryRecord>& items, Date now,
                   std::int64_t clipboardDays) {
    const std::optional<std::vector<MemoryRecord*>> walk = orderedWalk(records, items);
    if (!walk) {
        return false;
    }
    // Both lists are this archive's own to take from.
    records = takeRetainedWalk(*walk, now, clipboardDays);
    return true;
}

// The record list, decoded in place. A list that is more than a handful long gets room for a full
// archive at once, so that a large history is not moved again and again while it grows.
struct RecordList {
    static constexpr std::size_t handful = 64;
    std::vector<MemoryRecord> records;

    static RecordList decode(JsonValue& value) {
        RecordList list;
        value.forEachElement([&](JsonValue& element) {
            if (list.records.size() == handful) {
                list.records.reserve(MemoryArchive::maxOtherRecords +
                                     MemoryArchive::maxClipboardRecords);
            }
            list.records.push_back(MemoryRecord::decode(element));
        });
        return list;
    }
};

} // namespace

void MemoryArchive::upsert(std::vector<MemoryRecord> items, Date now, std::int64_t clipboardDays) {
    if (upsertOrdered(records, items, now, clipboardDays)) {
        return;
    }
    // The latest record of each id, among the stored ones and then the incoming ones. The keys
    // view ids that stay in place until the records are moved out at the end.
    std::unordered_map<std::string_view, MemoryRecord*> latest;
    latest.reserve(records.size() + items.size());
    for (MemoryRecord& record : records) {
        latest.insert_or_assign(record.id, &record);
    }
    for (MemoryRecord& item : items) {
        const auto [entry, added] = latest.try_emplace(item.id, &item);
        if (!added) {
            item.pinned = entry->second->pinned;
            item.observedAt = entry->second->observedAt;
            entry->second = &item;
        }
    }

    std::vector<MemoryRecord*> order;
    order.reserve(latest.size());
    for (const auto& entry : latest) {
        order.push_back(entry.second);
    }
    // A hash map yields its entries in no fixed order; ids order equal timestamps.
    std::sort(order.begin(), order.end(), [](const MemoryRecord* a, const MemoryRecord* b) {
        if (a->timestamp != b->timestamp) {
            return a->timestamp > b->timestamp;
        }
        return a->id < b->id;
    });
    records = takeRetained(std::move(order), now, clipboardDays);
}

MemoryArchive MemoryArchive::upserted(const MemoryArchive& base, std::vector<MemoryRecord> items,
                                      Date now, std::int64_t clipboardDays) {
    MemoryArchive result;
    result.version = base.version;
    result.fileHistoryStarted = base.fileHistoryStarted;
    const std::optional<std::vector<const MemoryRecord*>> walk = orderedWalk(base.records, items);
    if (!walk) {
        result.records = base.records;
        result.upsert(std::move(items), now, clipboardDays);
        return result;
    }
    // Only what stays is copied; the batch, this call's own, is moved.
    const MemoryRecord* const first = items.data();
    const MemoryRecord* const end = first + items.size();
    result.records = takeRetainedWalk(*walk, now, clipboardDays, [&](const MemoryRecord* record) {
        // std::less orders pointers into different lists, where < leaves it unspecified.
        const bool inBatch = !std::less<>{}(record, first) && std::less<>{}(record, end);
        return inBatch ? std::move(items[static_cast<std::size_t>(record - first)])
                       : MemoryRecord(*record);
    });
    return result;
}

void MemoryArchive::prune(Date now, std::int64_t clipboardDays) {
    std::vector<MemoryRecord*> order;
    order.reserve(records.size());
    for (MemoryRecord& record : records) {
        order.push_back(&record);
    }
    std::stable_sort(order.begin(), order.end(), newerFirst);
    records = takeRetained(std::move(order), now, clipboardDays);
}

MemoryArchive MemoryArchive::decode(JsonValue& value) {
    MemoryArchive archive;
    RecordList list;
    value.readObject(field("version", archive.version), field("records", list),
                     field("fileHistoryStarted", archive.fileHistoryStarted));
    archive.records = std::move(list.records);
    return archive;
}

void MemoryArchive::encode(JsonWriter& writer) const {
    writer.beginObject();
    writer.field("version", version);
    writer.field("records", records);
    writer.field("fileHistoryStarted", fileHistoryStarted);
    writer.endObject();
}

std::vector<MemoryRecord>
MemoryArchive::downloadsUsedLater(const std::vector<MemoryRecord>& newRecords) const {
    // Absent paths count as equal, like the empty path.
    std::unordered_map<std::string_view, Date> lastUse;
    for (const MemoryRecord& record : newRecords) {
        if (record.lastOpened) {
            const std::string_view path = record.path ? std::string_view(*record.path) : "";
            auto [it, added] = lastUse.try_emplace(path, *record.lastOpened);
            if (!added && it->second < *record.lastOpened) {
                it->second = *record.lastOpened;
            }
        }
    }
    std::vector<MemoryRecord> refreshed;
    for (const MemoryRecord& stored : records) {
        if (stored.kind != MemoryRecord::Kind::downloaded) {
            continue;
        }
        const auto latest = lastUse.find(stored.path ? std::string_view(*stored.path) : "");
        if (latest != lastUse.end() &&
            (!stored.lastOpened || *stored.lastOpened < latest->second)) {
            MemoryRecord copy = stored;
            copy.lastOpened = latest->second;
            refreshed.push_back(std::move(copy));
        }
    }
    return refreshed;
}

} // namespace kestrune
