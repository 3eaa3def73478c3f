#include "core/memory/MemoryArchive.h"

#include "core/platform/Checked.h"

#include <algorithm>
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

// The retention walk over records given newest first; moves out what stays, newest first and,
// among equal timestamps, pinned first and otherwise in the given order.
std::vector<MemoryRecord> takeRetained(std::vector<MemoryRecord*> order, Date now,
                                       std::int64_t clipboardDays) {
    std::stable_partition(order.begin(), order.end(),
                          [](const MemoryRecord* record) { return record->pinned; });
    // In double: a clipboard retention of billions of days must not overflow.
    const double days = static_cast<double>(std::max<std::int64_t>(clipboardDays, 1));
    const Date clipboardCutoff = now.addingSeconds(-days * 86'400);
    const Date generalCutoff = now.addingSeconds(-MemoryArchive::otherRecordSeconds);

    std::size_t clipboardCount = 0;
    std::int64_t clipboardBytes = 0;
    std::size_t otherCount = 0;
    std::vector<MemoryRecord*> kept;
    kept.reserve(order.size());
    for (MemoryRecord* record : order) {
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
    std::stable_sort(kept.begin(), kept.end(), newerFirst);

    std::vector<MemoryRecord> result;
    result.reserve(kept.size());
    for (MemoryRecord* record : kept) {
        result.push_back(std::move(*record));
    }
    return result;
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
