#pragma once

#include "core/memory/MemoryRecord.h"
#include "core/platform/Date.h"
#include "core/platform/JsonReader.h"
#include "core/platform/JsonWriter.h"

#include <cstdint>
#include <vector>

namespace kestrune {

// The whole memory history: the top level of "memory-history.json". It does no file work.
struct MemoryArchive {
    // Retention limits.
    static constexpr std::size_t maxClipboardRecords = 200;
    static constexpr std::int64_t maxClipboardBytes = 20'000'000;
    static constexpr std::size_t maxOtherRecords = 10'000;
    static constexpr double otherRecordSeconds = 30 * 86'400;

    // The store reads only version 1.
    std::int64_t version = 1;
    // Newest first by timestamp after every upsert.
    std::vector<MemoryRecord> records;
    // Kept for the memory service; neither upsert nor prune touches it.
    bool fileHistoryStarted = false;

    // Merges items by id, then orders newest first and prunes. An incoming record keeps the
    // `pinned` and `observedAt` of the record it replaces, also of an earlier one in the same
    // batch; of an id given twice the later entry wins. Records with equal timestamps stand pinned
    // first, then by id, so the order is the same on every run and an empty batch changes nothing
    // in an archive it has already ordered. Records are moved, never copied: pass the batch as an
    // rvalue.
    void upsert(std::vector<MemoryRecord> items, Date now, std::int64_t clipboardDays);
    // What a copy of `base` holds after upsert(items): of the stored records only those that stay
    // are copied.
    static MemoryArchive upserted(const MemoryArchive& base, std::vector<MemoryRecord> items,
                                  Date now, std::int64_t clipboardDays);

    // Retention: pinned records are walked first, then newest first. At most 200 clipboard
    // records holding at most 20,000,000 bytes of payload and text, unpinned ones no older than
    // clipboardDays days (at least 1); at most 10,000 other records, none older than 30 days,
    // pinned or not. What stays is ordered newest first, pinned first among equal timestamps.
    void prune(Date now, std::int64_t clipboardDays);

    // Copies of the stored downloads whose files the new records show used later than the
    // download's last use, with that later use: merged, they keep the downloads current.
    std::vector<MemoryRecord> downloadsUsedLater(const std::vector<MemoryRecord>& newRecords) const;

    static MemoryArchive decode(JsonValue& value);
    void encode(JsonWriter& writer) const;

    friend bool operator==(const MemoryArchive&, const MemoryArchive&) = default;
};

} // namespace kestrune
